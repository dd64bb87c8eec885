#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/pv_customproperty.h"
#include "core/pv_errs.h"

namespace halvorn {

// One enzyme of the enzymes file: a title, the cutters that say at which residues it cleaves
// and which neighbouring residues prevent the cleavage, and whether its cutters act
// independently and whether it is semi-specific. The property list keeps the lines of the
// enzyme's record for saving (default delimiter ":"); the setters keep their lines in step.
//
// Cutters are numbered with every N-terminal cutter first, in the order added, then every
// C-terminal cutter. An N-terminal cutter cuts before its cleavage residue, a C-terminal one
// after it.
class pv_enzyme : public pv_customproperty {
 public:
  enum cuttertype { NTERM_CUTTER = 1, CTERM_CUTTER = 2 };

  pv_enzyme();
  pv_enzyme(const pv_enzyme& src);
  pv_enzyme& operator=(const pv_enzyme& src);
  virtual ~pv_enzyme();

  // defaultValues, then the lines, the title, both flags and every cutter of `src`.
  void copyFrom(const pv_enzyme* src);
  // No lines (default delimiter ":"), no cutters, empty title, both flags false.
  virtual void defaultValues();

  std::string getTitle() const;
  void setTitle(const char* title);
  bool isSemiSpecific() const;
  void setSemiSpecific(bool value);
  bool isIndependent() const;
  void setIndependent(bool value);

  int getNumberOfCutters() const;
  // 1 N-terminal, 2 C-terminal, 0 for an index that names no cutter.
  int getCutterType(int index) const;
  // The cleavage (or restrict) residues of a cutter in ascending byte order; empty for an
  // index that names no cutter.
  std::string getCleave(int index) const;
  std::string getRestrict(int index) const;
  // Whether the cutter cleaves the bond between `before` and the residue `after` that
  // follows it. Letters of either case; false for anything but a letter and for an index
  // that names no cutter.
  bool canCleave(int cutter, char before, char after) const;

  // Adds a cutter (type 1 N-terminal, anything else C-terminal) and its lines, turning
  // un-indexed cutter lines into lines of cutter 0 first.
  void addCutter(cuttertype type, const char* cleave, const char* restrict);
  // Removes every cutter and its lines and clears the independent flag (and its line).
  void clearAllCutters();

  // Records what is wrong with the enzyme as 1282 entries in `errs`; true when nothing is.
  bool verifyEnzyme(pv_errs* errs) const;
  bool isValid() const;

 private:
  friend class pv_enzymefile;
  using residue_table = std::array<bool, 256>;

  void setSemiSpecificInternal(bool value);
  void setIndependentInternal(bool value);
  void makeCustomPropIndexed();
  void setNTerm(const char* cleave, const char* restrict);
  void setCTerm(const char* cleave, const char* restrict);
  int prepareNextNTerm();
  int prepareNextCTerm();
  // The tables of cutter `index`; null for an index that names no cutter.
  const residue_table* cleaveTable(int index) const;
  const residue_table* restrictTable(int index) const;

  std::string title_;
  bool semiSpecific_ = false;
  bool independent_ = false;
  std::vector<residue_table> nTermCleave_;
  std::vector<residue_table> cTermCleave_;
  std::vector<residue_table> nTermRestrict_;
  std::vector<residue_table> cTermRestrict_;
};

}  // namespace halvorn
