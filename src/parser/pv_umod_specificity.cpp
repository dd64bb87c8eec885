/*
 * Hands validation, reading and writing of a specificity to pv_xml_members, and lets a caller work
 * on its two lists of neutral losses in one pass.
 */
#include "pv_umod_specificity.h"

#include "pv_xml_member_io.h"

namespace halvorn {

void pv_umod_specificity::copyFrom(const pv_umod_specificity* other) {
  if (other != nullptr && other != this) *this = *other;
}

void pv_umod_specificity::defaultValues() { *this = pv_umod_specificity(); }

std::string pv_umod_specificity::validateShallow(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, false);
}

std::string pv_umod_specificity::validateDeep(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, true);
}

// The callback gets a mutable reference to the stored loss, so its edits stay in this object.
// Losses of the first list come before the peptide losses, each in list order.
void pv_umod_specificity::forEachLoss(const std::function<void(pv_umod_composition&)>& apply) {
  for (int i = 0; i < neutralLosses_.count(); ++i) apply(*neutralLosses_.getMutable(i));
  for (int i = 0; i < pepNeutralLosses_.count(); ++i) apply(*pepNeutralLosses_.getMutable(i));
}

bool pv_umod_specificity::readElement(pv_xml_dom_helper& helper, pv_xml_element element) {
  return pv_xml_members::read(*this, helper, element);
}

bool pv_umod_specificity::writeElement(pv_xml_dom_helper& helper, pv_xml_element element) const {
  return pv_xml_members::write(*this, helper, element);
}

}  // namespace halvorn
