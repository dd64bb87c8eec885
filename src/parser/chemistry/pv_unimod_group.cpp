/*
 * Splits a modification's specificities into groups by draining a work list: the front entry opens
 * a group, umodPosition classifies it, and the later entries it absorbs leave the list, so each
 * specificity lands in exactly one group.
 */
#include "chemistry/pv_unimod_group.h"

#include <algorithm>
#include <list>

#include "xml/pv_umod_modification.h"
#include "xml/pv_umod_position.h"

namespace halvorn {

std::vector<pv_unimod_group> unimodGroups(const pv_umod_modification& modification) {
  std::list<const pv_umod_specificity*> work;
  for (int i = 0; i < modification.getNumberOfSpecificities(); ++i) work.push_back(modification.getSpecificity(i));
  std::vector<pv_unimod_group> groups;
  while (!work.empty()) {
    pv_unimod_group group;
    group.source = &modification;
    group.first = work.front();
    work.pop_front();
    const pv_umod_position where = umodPosition(group.first->getPosition(), group.first->getSite());
    group.type = where.type;
    std::string sites;
    std::vector<const pv_umod_specificity*> members;
    // Without a residue site members stays empty, so the title takes where.text alone and residues
    // stays empty.
    if (where.residues) {
      members.push_back(group.first);
      for (auto it = work.begin(); it != work.end();) {
        if ((*it)->getSpecGroup() != group.first->getSpecGroup()) {
          ++it;
          continue;
        }
        members.push_back(*it);
        it = work.erase(it);
      }
    }
    for (const pv_umod_specificity* member : members) {
      const std::string site = member->getSite();
      sites += site;
      // The letters keep list order while the title sorts them: sites T then S give "TS" here but
      // "ST" there.
      if (!site.empty()) group.residues += site[0];
    }
    std::sort(sites.begin(), sites.end());
    group.title = modification.getTitle() + " (" + where.text + sites + ")";
    groups.push_back(group);
  }
  return groups;
}

}  // namespace halvorn
