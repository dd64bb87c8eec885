/*
 * Hands validation, reading and writing of an element reference to pv_xml_members, which works
 * through the attributes that visitMembers in the class names; an attribute left out there would
 * be neither read, written nor validated.
 */
#include "pv_umod_elemref.h"

#include "pv_xml_member_io.h"

namespace halvorn {

void pv_umod_elemref::copyFrom(const pv_umod_elemref* other) {
  if (other != nullptr && other != this) *this = *other;
}

void pv_umod_elemref::defaultValues() { *this = pv_umod_elemref(); }

std::string pv_umod_elemref::validateShallow(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, false);
}

std::string pv_umod_elemref::validateDeep(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, true);
}

bool pv_umod_elemref::readElement(pv_xml_dom_helper& helper, pv_xml_element element) {
  return pv_xml_members::read(*this, helper, element);
}

bool pv_umod_elemref::writeElement(pv_xml_dom_helper& helper, pv_xml_element element) const {
  return pv_xml_members::write(*this, helper, element);
}

}  // namespace halvorn
