#pragma once

#include <memory>
#include <vector>

#include "chemistry/pv_modification.h"

namespace halvorn {

class pv_umod_configfile;
class pv_umod_modification;

// An ordered list of modifications owned as deep copies. A slot may be empty: appending a
// null pointer keeps the place of a missing modification so the positions of the others
// stay; consumers treat an empty slot as a missing modification.
class pv_modvector {
 public:
  pv_modvector();
  pv_modvector(const pv_modvector& src);
  pv_modvector& operator=(const pv_modvector& src);
  // The mod-file entries that a Unimod modification stands for (copyFrom).
  pv_modvector(const pv_umod_modification& modification, const pv_umod_configfile& unimod);
  virtual ~pv_modvector();

  void copyFrom(const pv_modvector* src);
  // Clears this vector and appends one modification per group of the Unimod modification,
  // sorted by title ignoring case; each owns masses built from the configuration.
  void copyFrom(const pv_umod_modification* modification, const pv_umod_configfile* unimod);

  // Empty slots included.
  int getNumberOfModifications() const;
  // Null outside 0 .. count - 1 and for an empty slot.
  const pv_modification* getModificationByNumber(int index) const;
  // Appends a copy (borrowing the source's masses when it borrows); null appends an empty slot.
  void appendModification(const pv_modification* modification);
  void clearModifications();

 private:
  friend class pv_modfile;

  // Sorts stably by title ignoring case.
  void sortByTitle();

  std::vector<std::unique_ptr<pv_modification>> modifications_;
};

}  // namespace halvorn
