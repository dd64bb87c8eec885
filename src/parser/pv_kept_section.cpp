/*
 * Adds an availability flag to the text held by pv_customproperty, and fills that text with the
 * lines pulled from a pv_section_source until it returns null.
 */
#include "pv_kept_section.h"

#include "pv_section_source.h"

namespace halvorn {

pv_kept_section::pv_kept_section() = default;

pv_kept_section::pv_kept_section(const pv_kept_section& other) : pv_customproperty() { copyFrom(&other); }

pv_kept_section& pv_kept_section::operator=(const pv_kept_section& other) {
  copyFrom(&other);
  return *this;
}

pv_kept_section::~pv_kept_section() = default;

void pv_kept_section::copyFrom(const pv_kept_section* other) {
  if (other == nullptr || other == this) return;
  pv_customproperty::copyFrom(other);
  available_ = other->available_;
}

void pv_kept_section::defaultValues() {
  pv_customproperty::defaultValues();
  available_ = false;
}

bool pv_kept_section::isSectionAvailable() const { return available_; }

void pv_kept_section::setSectionAvailable(bool available) { available_ = available; }

void pv_kept_section::readSection(pv_section_source& in) {
  // Set before the first line is asked for, so a section without any lines still counts as
  // available.
  available_ = true;
  while (char* line = in.nextSectionLine()) appendText(line, false);
}

}  // namespace halvorn
