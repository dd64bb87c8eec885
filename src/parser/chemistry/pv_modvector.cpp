/*
 * Holds an ordered list of modifications as deep copies, filled from another list or by expanding
 * a Unimod modification into one entry per group. The copy constructor, assignment and the Unimod
 * constructor go through the copyFrom overloads, which replace the old content. Empty slots are
 * copied as empty slots, so positions stay the same.
 */
#include "chemistry/pv_modvector.h"

#include <algorithm>

#include "xml/pv_umod_configfile.h"
#include "chemistry/pv_unimod_group.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

pv_modvector::pv_modvector() = default;

pv_modvector::pv_modvector(const pv_modvector& src) { copyFrom(&src); }

pv_modvector& pv_modvector::operator=(const pv_modvector& src) {
  copyFrom(&src);
  return *this;
}

pv_modvector::pv_modvector(const pv_umod_modification& modification, const pv_umod_configfile& unimod) {
  copyFrom(&modification, &unimod);
}

pv_modvector::~pv_modvector() { clearModifications(); }

void pv_modvector::copyFrom(const pv_modvector* src) {
  // Without the self check, clearing would empty the very list about to be copied.
  if (src == nullptr || src == this) return;
  clearModifications();
  for (const auto& modification : src->modifications_) appendModification(modification.get());
}

void pv_modvector::copyFrom(const pv_umod_modification* modification, const pv_umod_configfile* unimod) {
  // Cleared before the null check, so a null argument leaves this vector empty; the other overload
  // leaves it unchanged.
  clearModifications();
  if (modification == nullptr || unimod == nullptr) return;
  for (const pv_unimod_group& group : unimodGroups(*modification)) {
    auto made = std::make_unique<pv_modification>();
    made->fillFromUnimod(group, *unimod);
    modifications_.push_back(std::move(made));
  }
  sortByTitle();
}

int pv_modvector::getNumberOfModifications() const { return static_cast<int>(modifications_.size()); }

const pv_modification* pv_modvector::getModificationByNumber(int index) const {
  if (index < 0 || index >= getNumberOfModifications()) return nullptr;
  return modifications_[static_cast<std::size_t>(index)].get();
}

void pv_modvector::appendModification(const pv_modification* modification) {
  modifications_.push_back(modification == nullptr ? nullptr : std::make_unique<pv_modification>(*modification));
}

void pv_modvector::clearModifications() { modifications_.clear(); }

void pv_modvector::sortByTitle() {
  std::stable_sort(modifications_.begin(), modifications_.end(),
                   [](const std::unique_ptr<pv_modification>& a, const std::unique_ptr<pv_modification>& b) {
                     // Both slots are dereferenced, so no slot may be empty when sorting; the
                     // Unimod expansion makes none.
                     return pv_xml_text::lessNoCase(a->getTitle(), b->getTitle());
                   });
}

}  // namespace halvorn
