#pragma once

#include <string>

#include "core/pv_customproperty.h"

namespace halvorn {

// The companion files of the search server (modifications, enzymes, residue frequencies,
// node list). The file's "Files" section is never read into it nor written from it: it holds
// its defaults unless a program sets the names.
class pv_parvexfiles : public pv_customproperty {
 public:
  pv_parvexfiles();
  pv_parvexfiles(const pv_parvexfiles& other);
  pv_parvexfiles& operator=(const pv_parvexfiles& other);
  ~pv_parvexfiles() override;

  void copyFrom(const pv_parvexfiles* other);
  // The four default names and an empty property list.
  virtual void defaultValues();

  std::string getModifications() const;
  void setModifications(const char* name);
  std::string getEnzymes() const;
  void setEnzymes(const char* name);
  std::string getFrequencies() const;
  void setFrequencies(const char* name);
  std::string getNodeListFile() const;
  void setNodeListFile(const char* name);

 private:
  std::string modifications_;
  std::string enzymes_;
  std::string frequencies_;
  std::string nodeListFile_;
};

}  // namespace halvorn
