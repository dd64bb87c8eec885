#include "chemistry/pv_unimod_group.h"

#include <algorithm>
#include <list>

#include "xml/pv_umod_modification.h"

namespace halvorn {
namespace {

struct placement {
  int type;
  const char* text;  // the parenthesised text before the residues
  bool residues;     // the site is a residue, merged with its group
};

// The type and text that a position and site give; an unknown position gives type 0 and
// no text.
placement placementOf(const std::string& position, const std::string& site) {
  const bool nTerm = site == "N-term";
  const bool cTerm = site == "C-term";
  if (position == "Anywhere") {
    if (nTerm) return {1, "N-term", false};
    if (cTerm) return {2, "C-term", false};
    return {0, "", true};
  }
  if (position == "Any N-term") return nTerm ? placement{1, "N-term", false} : placement{5, "N-term ", true};
  if (position == "Any C-term") return cTerm ? placement{2, "C-term", false} : placement{6, "C-term ", true};
  if (position == "Protein N-term") {
    return site == "-" || nTerm ? placement{3, "Protein N-term", false} : placement{7, "Protein N-term ", true};
  }
  if (position == "Protein C-term") {
    return site == "-" || cTerm ? placement{4, "Protein C-term", false} : placement{8, "Protein C-term ", true};
  }
  return {0, "", false};
}

}  // namespace

std::vector<pv_unimod_group> unimodGroups(const pv_umod_modification& modification) {
  std::list<const pv_umod_specificity*> work;
  for (int i = 0; i < modification.getNumberOfSpecificities(); ++i) work.push_back(modification.getSpecificity(i));
  std::vector<pv_unimod_group> groups;
  while (!work.empty()) {
    pv_unimod_group group;
    group.source = &modification;
    group.first = work.front();
    work.pop_front();
    const placement where = placementOf(group.first->getPosition(), group.first->getSite());
    group.type = where.type;
    std::string sites;
    std::vector<const pv_umod_specificity*> members;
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
      if (!site.empty()) group.residues += site[0];
    }
    std::sort(sites.begin(), sites.end());
    group.title = modification.getTitle() + " (" + where.text + sites + ")";
    groups.push_back(group);
  }
  return groups;
}

}  // namespace halvorn
