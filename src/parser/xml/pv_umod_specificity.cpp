/*
 * Converts a quantitation-file specificity into the Unimod form and gives the class its copy,
 * reset, validation and XML entry points. Conversion starts from a reset object and appends the
 * losses one by one, each turned into a pv_umod_neutralloss first. Validation, reading and writing
 * all hand the object to pv_xml_members.
 */
#include "xml/pv_umod_specificity.h"

#include "xml/pv_quant_specificity.h"
#include "xml/pv_xml_member_io.h"

namespace halvorn {

pv_umod_specificity::pv_umod_specificity(const pv_quant_specificity& source, const pv_umod_configfile& unimod) {
  copyFrom(&source, unimod);
}

void pv_umod_specificity::copyFrom(const pv_quant_specificity* source, const pv_umod_configfile& unimod) {
  defaultValues();
  if (source == nullptr) return;
  for (int i = 0; i < source->getNumberOfNeutralLosses(); ++i) {
    const pv_umod_neutralloss loss(*source->getNeutralLoss(i), unimod);
    appendNeutralLoss(&loss);
  }
  for (int i = 0; i < source->getNumberOfPepNeutralLosses(); ++i) {
    // The source type selects the constructor that takes the flag from "required"; the loop above
    // gets the one that uses "flag".
    const pv_umod_neutralloss loss(*source->getPepNeutralLoss(i), unimod);
    appendPepNeutralLoss(&loss);
  }
  if (source->haveSite()) setSite(source->getSite().c_str());
  if (source->havePosition()) setPosition(source->getPosition().c_str());
  // With one shared group, residue sites at the same position merge into a single
  // modifications-file name, such as S and T into "(ST)".
  setSpecGroup(0);
}

void pv_umod_specificity::copyFrom(const pv_umod_specificity* other) {
  if (other != nullptr && other != this) *this = *other;
}

// Assigning a fresh object clears both loss lists along with the values.
void pv_umod_specificity::defaultValues() { *this = pv_umod_specificity(); }

std::string pv_umod_specificity::validateShallow(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, false);
}

std::string pv_umod_specificity::validateDeep(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, true);
}

void pv_umod_specificity::forEachLoss(const std::function<void(pv_umod_composition&)>& apply) {
  // The losses are passed as mutable references, so apply changes them in place.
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
