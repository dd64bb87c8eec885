#pragma once

#include <string>

#include "taxonomy/pv_parserule_plus.h"

namespace halvorn {

// One species file of a taxonomy section: its format and file name. Its textual value, as a
// taxonomy section writes it, is the format's prefix ("NCBI:", "SWISSPROT:", "PDB:" or
// "GI2TAXID:") followed by the file name; empty for any other format.
class pv_taxspeciesfiles {
 public:
  pv_taxspeciesfiles();
  pv_taxspeciesfiles(const pv_taxspeciesfiles& src);
  pv_taxspeciesfiles& operator=(const pv_taxspeciesfiles& src);
  virtual ~pv_taxspeciesfiles();

  void copyFrom(const pv_taxspeciesfiles* src);
  // Format NCBI, empty file name.
  void defaultValues();

  TAX_SPECIES_FORMAT getFormat() const;
  void setFormat(TAX_SPECIES_FORMAT format);
  std::string getFileName() const;
  void setFileName(const char* name);

  std::string getStringValue() const;

 private:
  TAX_SPECIES_FORMAT format_ = TAX_SPECIES_NCBI;
  std::string fileName_;
};

}  // namespace halvorn
