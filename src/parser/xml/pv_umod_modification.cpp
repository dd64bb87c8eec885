/*
 * Builds Unimod modifications out of quantitation-file definitions, refreshes their masses and
 * derives the names under which their specificities are listed. Both copyFrom overloads reset the
 * object and refill it through its own setters. modFileNames does the naming for getModFileList,
 * which filters by flags and sorts, and for findSpecGroup, which takes all specificities in stored
 * order. Mass updates reach the compositions through forEachComposition.
 */
#include "xml/pv_umod_modification.h"

#include <algorithm>
#include <list>

#include "xml/pv_quant_component.h"
#include "xml/pv_quant_localdef.h"
#include "xml/pv_quant_unmodified.h"
#include "xml/pv_umod_position.h"
#include "xml/pv_xml_text.h"

namespace halvorn {
namespace {

// The tests run in order, so a specificity falls into exactly one class: a hidden "AA
// substitution" answers to kSubstitution, not to kHidden. The bits combine, so flags 5 selects
// ordinary ones and substitutions.
bool isSelected(const pv_umod_specificity& s, unsigned flags) {
  if (s.getClassification() == "AA substitution") return (flags & pv_umod_modification::kSubstitution) != 0;
  if (s.isHidden()) return (flags & pv_umod_modification::kHidden) != 0;
  return (flags & pv_umod_modification::kOrdinary) != 0;
}

}  // namespace

pv_umod_modification::pv_umod_modification(const pv_quant_localdef& source, const pv_umod_configfile& unimod) {
  copyFrom(&source, unimod);
}

pv_umod_modification::pv_umod_modification(const pv_quant_unmodified& source) { copyFrom(&source); }

void pv_umod_modification::copyFrom(const pv_quant_localdef* source, const pv_umod_configfile& unimod) {
  // The reset comes before the null test, so a null source leaves a default modification, not the
  // old content.
  defaultValues();
  if (source == nullptr) return;
  for (int i = 0; i < source->getNumberOfSpecificities(); ++i) {
    const pv_umod_specificity specificity(*source->getSpecificity(i), unimod);
    appendSpecificity(&specificity);
  }
  if (source->haveDelta() && source->getDelta() != nullptr) {
    const pv_umod_composition delta(*source->getDelta(), unimod);
    setDelta(&delta);
  }
  for (int i = 0; i < source->getNumberOfIgnores(); ++i) {
    const pv_umod_composition ignore(*source->getIgnore(i), unimod);
    appendIgnore(&ignore);
  }
  setTitle(source->getTitle().c_str());
  setFullName(source->getTitle().c_str());
}

void pv_umod_modification::copyFrom(const pv_quant_unmodified* source) {
  defaultValues();
  if (source == nullptr) return;
  // No spec group is set here, whereas specificities converted from a local definition get group
  // 0.
  pv_umod_specificity specificity;
  if (source->haveSite()) specificity.setSite(source->getSite().c_str());
  if (source->havePosition()) specificity.setPosition(source->getPosition().c_str());
  appendSpecificity(&specificity);
  pv_umod_composition delta;
  delta.setAvgeMass(0.0);
  delta.setMonoMass(0.0);
  setDelta(&delta);
  setTitle("unmodified");
  setFullName("unmodified");
}

void pv_umod_modification::updateMasses(const pv_umod_configfile& unimod, const pv_quant_component& component) {
  if (component.getNumberOfIsotopes() <= 0) return;
  forEachComposition([&](pv_umod_composition& c) { c.updateMasses(unimod, component); });
}

std::vector<pv_umod_modification::ModFileName> pv_umod_modification::modFileNames(unsigned flags, bool selectAll,
                                                                                 bool sortSites) const {
  std::list<const pv_umod_specificity*> work;
  for (int i = 0; i < specificities_.count(); ++i) work.push_back(specificities_.get(i));
  std::vector<ModFileName> names;
  while (!work.empty()) {
    // The reference is to the specificity itself, not to the list node, so it stays valid after
    // pop_front.
    const pv_umod_specificity& first = *work.front();
    work.pop_front();
    if (!selectAll && !isSelected(first, flags)) continue;
    const pv_umod_position where = umodPosition(first.getPosition(), first.getSite());
    std::string name = getTitle() + " (" + where.text;
    const int group = first.getSpecGroup();
    if (where.residues) {
      std::string sites = first.getSite();
      // Later entries of the same group add their site to this name and leave the work list, so
      // they open no name of their own. With title "Phospho", S and T in group 1 and Y in group 2,
      // all "Anywhere", the names are "Phospho (ST)" and "Phospho (Y)".
      for (auto it = work.begin(); it != work.end();) {
        if ((*it)->getSpecGroup() != group) {
          ++it;
          continue;
        }
        sites += (*it)->getSite();
        it = work.erase(it);
      }
      // Only the sites are sorted, before they join the title and position text. T stored before S
      // gives "(ST)" with sorting and "(TS)" without.
      if (sortSites) std::sort(sites.begin(), sites.end());
      name += sites;
    }
    names.push_back({name + ")", group});
  }
  return names;
}

std::vector<std::string> pv_umod_modification::getModFileList(unsigned flags) const {
  std::vector<std::string> result;
  for (const ModFileName& named : modFileNames(flags, false, true)) result.push_back(named.name);
  std::stable_sort(result.begin(), result.end(), pv_xml_text::lessNoCase);
  return result;
}

int pv_umod_modification::findSpecGroup(const char* name) const {
  if (name == nullptr) return -1;
  // selectAll bypasses the flags, hence the 0; the first match in stored order wins.
  for (const ModFileName& named : modFileNames(0, true, false)) {
    if (named.name == name) return named.specGroup;
  }
  return -1;
}

void pv_umod_modification::forEachComposition(const std::function<void(pv_umod_composition&)>& apply) {
  if (delta_.getMutable() != nullptr) apply(*delta_.getMutable());
  for (int i = 0; i < specificities_.count(); ++i) specificities_.getMutable(i)->forEachLoss(apply);
  for (int i = 0; i < ignores_.count(); ++i) apply(*ignores_.getMutable(i));
}

}  // namespace halvorn
