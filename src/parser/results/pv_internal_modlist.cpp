/*
 * Holds modifications and, beside them, the number of the variable modification each belongs to,
 * and answers which entry suits a residue and where in a peptide a modification may stand. Both
 * lists are changed together, and applicable takes entry n as the one for number n, so the
 * variable modifications must be appended first, in number order.
 */
#include "results/pv_internal_modlist.h"

namespace halvorn {

void pv_internal_modlist::clear() {
  entries_.clearModifications();
  numbers_.clear();
}

void pv_internal_modlist::append(const pv_modification* modification, int number) {
  // size counts the numbers, so `modification` has to be one that the entry list takes as well.
  entries_.appendModification(modification);
  numbers_.push_back(number);
}

int pv_internal_modlist::size() const { return static_cast<int>(numbers_.size()); }

const pv_modification* pv_internal_modlist::entry(int index) const { return entries_.getModificationByNumber(index); }

int pv_internal_modlist::numberOf(int index) const {
  if (index < 0 || index >= size()) return -1;
  return numbers_[static_cast<std::size_t>(index)];
}

const pv_modification* pv_internal_modlist::applicable(int number, char residue) const {
  const pv_modification* own = entry(number);
  if (own == nullptr || own->getModificationType() != 0 || own->isResidueModified(residue)) return own;
  for (int i = number + 1; i < size(); ++i) {
    const pv_modification* copy = entry(i);
    if (numberOf(i) == number && copy != nullptr && copy->isResidueModified(residue)) return copy;
  }
  return own;
}

}  // namespace halvorn

namespace halvorn {

bool pv_internal_modlist::fits(const pv_modification& modification, int k, const std::string& peptide,
                               bool atProteinNterm, bool atProteinCterm) {
  // For "PEPK" k = 0 is the N-terminus, k = 4 tests K and k = 5 is the C-terminus. An empty
  // peptide has neither terminus, which also keeps front() and back() below from being called on
  // it.
  const int length = static_cast<int>(peptide.size());
  const bool nTerminus = k == 0 && length > 0;
  const bool cTerminus = k == length + 1 && length > 0;
  switch (modification.getModificationType()) {
    case 0: return k >= 1 && k <= length && modification.isResidueModified(peptide[static_cast<std::size_t>(k - 1)]);
    case 1: return nTerminus;
    case 2: return cTerminus;
    case 3: return nTerminus && atProteinNterm;
    case 4: return cTerminus && atProteinCterm;
    case 5: return nTerminus && modification.isResidueModified(peptide.front());
    case 6: return cTerminus && modification.isResidueModified(peptide.back());
    case 7: return nTerminus && atProteinNterm && modification.isResidueModified(peptide.front());
    case 8: return cTerminus && atProteinCterm && modification.isResidueModified(peptide.back());
    default: return false;
  }
}

}  // namespace halvorn
