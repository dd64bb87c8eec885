#include "config/pv_unigeneoptions.h"

#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {

pv_unigeneoptions::pv_unigeneoptions() { defaultValues(); }

pv_unigeneoptions::pv_unigeneoptions(const pv_unigeneoptions& other) : pv_customproperty() {
  defaultValues();
  copyFrom(&other);
}

pv_unigeneoptions& pv_unigeneoptions::operator=(const pv_unigeneoptions& other) {
  copyFrom(&other);
  return *this;
}

pv_unigeneoptions::~pv_unigeneoptions() = default;

void pv_unigeneoptions::copyFrom(const pv_unigeneoptions* other) {
  if (other == nullptr || other == this) return;
  pv_customproperty::copyFrom(other);
  available_ = other->available_;
}

void pv_unigeneoptions::defaultValues() {
  pv_customproperty::defaultValues();
  refuseEndLines();
  // A line is named by a database, and a database name may hold a colon ("IPI:human"): the
  // name runs to the first blank or tab, so that the line is found and set by its whole name.
  // Lines written "name:file" are named by the word before the colon all the same, so are
  // "name:path" lines whose path holds a blank ("EST_mouse:../my dir/Mm.data"): the read splits
  // them at the colon, so that every lookup, set and delete by name takes the same line.
  splitNamesAt(" \t");
  alsoFindNamesBeforeColon();
  setDefaultDelimiter(" ");
  available_ = false;
}

bool pv_unigeneoptions::isSectionAvailable() const { return available_; }
void pv_unigeneoptions::setSectionAvailable(bool available) { available_ = available; }

void pv_unigeneoptions::readSection(pv_section_source& in) {
  available_ = true;
  while (char* line = in.nextSectionLine()) {
    trimRight(line);
    appendText(line, false);
  }
}

}  // namespace halvorn
