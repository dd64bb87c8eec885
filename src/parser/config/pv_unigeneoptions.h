#pragma once

#include "core/pv_customproperty.h"

namespace halvorn {

class pv_section_source;

// The UniGene section: free-form settings kept as property lines (default delimiter " ")
// for programs that read them by name (a database name, up to the first blank or tab, colons
// included; a line written "name:file", or "name:path" with blanks in the path, is named by
// the word before its colon); nothing is interpreted.
class pv_unigeneoptions : public pv_customproperty {
 public:
  pv_unigeneoptions();
  pv_unigeneoptions(const pv_unigeneoptions& other);
  pv_unigeneoptions& operator=(const pv_unigeneoptions& other);
  ~pv_unigeneoptions() override;

  void copyFrom(const pv_unigeneoptions* other);
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  // Keeps every line up to the end line, trailing white space removed.
  void readSection(pv_section_source& in);

 private:
  bool available_ = false;
};

}  // namespace halvorn
