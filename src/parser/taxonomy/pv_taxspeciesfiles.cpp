/*
 * Holds one species file entry as a format and a file name, and turns the pair into the prefixed
 * text that a taxonomy section line carries.
 */
#include "taxonomy/pv_taxspeciesfiles.h"

namespace halvorn {

pv_taxspeciesfiles::pv_taxspeciesfiles() = default;
pv_taxspeciesfiles::pv_taxspeciesfiles(const pv_taxspeciesfiles& src) = default;
pv_taxspeciesfiles& pv_taxspeciesfiles::operator=(const pv_taxspeciesfiles& src) = default;
pv_taxspeciesfiles::~pv_taxspeciesfiles() = default;

void pv_taxspeciesfiles::copyFrom(const pv_taxspeciesfiles* src) {
  if (src != nullptr) *this = *src;
}

void pv_taxspeciesfiles::defaultValues() {
  format_ = TAX_SPECIES_NCBI;
  fileName_.clear();
}

TAX_SPECIES_FORMAT pv_taxspeciesfiles::getFormat() const { return format_; }
void pv_taxspeciesfiles::setFormat(TAX_SPECIES_FORMAT format) { format_ = format; }
std::string pv_taxspeciesfiles::getFileName() const { return fileName_; }
// Null is stored as an empty name, because a std::string must not be assigned a null pointer.
void pv_taxspeciesfiles::setFileName(const char* name) { fileName_ = name == nullptr ? "" : name; }

std::string pv_taxspeciesfiles::getStringValue() const {
  // Format PDB with the name "a.txt" gives "PDB:a.txt". An empty name still gives the bare prefix,
  // so only a format outside these four cases yields an empty string.
  switch (format_) {
    case TAX_SPECIES_NCBI:
      return "NCBI:" + fileName_;
    case TAX_SPECIES_SWISSPROT:
      return "SWISSPROT:" + fileName_;
    case TAX_SPECIES_PDB:
      return "PDB:" + fileName_;
    case TAX_SPECIES_GI2TAXID:
      return "GI2TAXID:" + fileName_;
  }
  return std::string();
}

}  // namespace halvorn
