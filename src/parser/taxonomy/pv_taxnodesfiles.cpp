/*
 * Holds the format and name of one taxonomy file and joins them into the text of a configuration
 * entry.
 */
#include "taxonomy/pv_taxnodesfiles.h"

namespace halvorn {

pv_taxnodesfiles::pv_taxnodesfiles() = default;
pv_taxnodesfiles::pv_taxnodesfiles(const pv_taxnodesfiles& src) = default;
pv_taxnodesfiles& pv_taxnodesfiles::operator=(const pv_taxnodesfiles& src) = default;
pv_taxnodesfiles::~pv_taxnodesfiles() = default;

void pv_taxnodesfiles::copyFrom(const pv_taxnodesfiles* src) {
  // A null source leaves the object as it is.
  if (src != nullptr) *this = *src;
}

void pv_taxnodesfiles::defaultValues() {
  format_ = TAX_NODE_NCBI;
  fileName_.clear();
}

TAX_NODE_FORMAT pv_taxnodesfiles::getFormat() const { return format_; }
void pv_taxnodesfiles::setFormat(TAX_NODE_FORMAT format) { format_ = format; }
std::string pv_taxnodesfiles::getFileName() const { return fileName_; }
void pv_taxnodesfiles::setFileName(const char* name) { fileName_ = name == nullptr ? "" : name; }

std::string pv_taxnodesfiles::getStringValue() const {
  // The name "nodes.dmp" gives "NCBI:nodes.dmp"; an empty name still gives "NCBI:".
  return format_ == TAX_NODE_NCBI ? "NCBI:" + fileName_ : std::string();
}

}  // namespace halvorn
