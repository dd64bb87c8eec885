#pragma once

#include "pv_customproperty.h"

namespace halvorn {

class pv_section_source;

// A section of the main configuration file that is kept as read, line for line, and
// written back unchanged: it gives the lines no meaning.
class pv_kept_section : public pv_customproperty {
 public:
  pv_kept_section();
  pv_kept_section(const pv_kept_section& other);
  pv_kept_section& operator=(const pv_kept_section& other);
  ~pv_kept_section() override;

  void copyFrom(const pv_kept_section* other);
  // No lines, section not available.
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  // Marks the section available and keeps every line up to the end line as read.
  void readSection(pv_section_source& in);

 private:
  bool available_ = false;
};

}  // namespace halvorn
