#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chemistry/pv_modvector.h"

namespace halvorn {

// The calculator's internal modification list with its index list: entry n, for n below
// the number of variable modifications, stands for variable modification n (the
// modification itself or a copy adjusted to the fixed modifications); entries beyond are
// free-residue copies of residue modifications whose other residues carry a fixed
// modification. The index list gives each entry the number of the variable modification
// it belongs to. Both lists always have the same length.
class pv_internal_modlist {
 public:
  void clear();
  void append(const pv_modification* modification, int number);

  int size() const;
  const pv_modification* entry(int index) const;
  // The variable-modification number of an entry; -1 outside the list.
  int numberOf(int index) const;
  // The entry that places variable modification `number` on `residue`: entry `number`,
  // or for a residue modification that does not modify the residue, the first
  // free-residue copy of that number that does. Entry `number` itself when none fits (the
  // caller finds the misfit); null when there is no entry `number`.
  const pv_modification* applicable(int number, char residue) const;

  // Whether `modification` may stand at position k (0 the N-terminus, 1 to L the residues,
  // L + 1 the C-terminus) of `peptide`; the protein-terminal kinds also need the peptide to
  // stand at that end of its protein. Kinds outside 0 to 8 fit nowhere.
  static bool fits(const pv_modification& modification, int k, const std::string& peptide, bool atProteinNterm,
                   bool atProteinCterm);

 private:
  pv_modvector entries_;
  std::vector<int32_t> numbers_;
};

}  // namespace halvorn
