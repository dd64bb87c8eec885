#pragma once

#include <string>

#include "config/pv_parserule.h"

namespace halvorn {

class pv_errs;

// Kind of species file that a taxonomy rule searches.
enum TAX_SPECIES_FORMAT : int {
  TAX_SPECIES_NCBI = 0,
  TAX_SPECIES_SWISSPROT = 1,
  TAX_SPECIES_PDB = 2,
  TAX_SPECIES_GI2TAXID = 3,
};

// A parse rule of a taxonomy section: the rule with the kind of species file to search, the
// chop flags (1 P, 2 S, 4 W) and, for per-database rules, the database's name.
class pv_parserule_plus {
 public:
  pv_parserule_plus();
  pv_parserule_plus(const pv_parserule_plus& other);
  pv_parserule_plus& operator=(const pv_parserule_plus& other);
  virtual ~pv_parserule_plus();

  void copyFrom(const pv_parserule_plus* other);
  // File type NCBI, chop flags 0, empty database name, rule reset.
  void defaultValues();

  const pv_parserule* getRule() const;
  void setRule(const pv_parserule* rule);
  TAX_SPECIES_FORMAT getFileTypeToSearch() const;
  void setFileTypeToSearch(TAX_SPECIES_FORMAT type);
  unsigned getChopSource() const;
  void setChopSource(unsigned chop);
  std::string getNameOfDB() const;
  void setNameOfDB(const char* name);

  // The rule as a taxonomy section writes it: type name, ", CHOP:", the letters of the set
  // chop flags (P, S, W), a blank and the quoted expression; empty when the expression is
  // empty or the type is none of the four.
  std::string getStringValue() const;

  // Reads a rule written as above from `text` (the part of a taxonomy line after its key):
  // type name (case-sensitive: NCBI, GI2TAXID, SWISSPROT, PDB), blanks/tabs/commas, "CHOP:"
  // and flag letters in any case up to a blank, then the expression between the first and
  // last double quote. On success the rule is available and compiled (1539 or 1540 recorded
  // when it does not compile, the rule is taken all the same) and the result is true.
  // Anything else records 1551 (file name, whole line) and gives false.
  bool readRule(const char* wholeLine, const char* text, pv_errs* errs, const std::string& fileName);

 private:
  pv_parserule rule_;
  TAX_SPECIES_FORMAT fileType_ = TAX_SPECIES_NCBI;
  unsigned chopSource_ = 0;
  std::string nameOfDb_;
};

}  // namespace halvorn
