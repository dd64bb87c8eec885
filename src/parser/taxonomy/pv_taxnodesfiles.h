#pragma once

#include <string>

namespace halvorn {

// Format of a taxonomy node (or genetic-code) file; the configuration file can name only NCBI.
enum TAX_NODE_FORMAT : int {
  TAX_NODE_NCBI = 0,
};

// One node or genetic-code file of a taxonomy section. Its textual value is "NCBI:" followed by
// the file name for format NCBI, otherwise empty.
class pv_taxnodesfiles {
 public:
  pv_taxnodesfiles();
  pv_taxnodesfiles(const pv_taxnodesfiles& src);
  pv_taxnodesfiles& operator=(const pv_taxnodesfiles& src);
  virtual ~pv_taxnodesfiles();

  void copyFrom(const pv_taxnodesfiles* src);
  // Format NCBI, empty file name.
  void defaultValues();

  TAX_NODE_FORMAT getFormat() const;
  void setFormat(TAX_NODE_FORMAT format);
  std::string getFileName() const;
  void setFileName(const char* name);

  std::string getStringValue() const;

 private:
  TAX_NODE_FORMAT format_ = TAX_NODE_NCBI;
  std::string fileName_;
};

}  // namespace halvorn
