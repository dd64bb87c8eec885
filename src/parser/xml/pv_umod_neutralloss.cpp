/*
 * Fills, resets, validates, reads and writes a composition that carries one extra boolean. The
 * inherited composition code does the bulk of the work, and flag_ is handled around it: dropped
 * first, then set or read once the composition is done. The caller's form argument decides which
 * attribute name holds the boolean in the XML.
 */
#include "xml/pv_umod_neutralloss.h"

#include "xml/pv_quant_neutralloss.h"
#include "xml/pv_quant_pepneutralloss.h"
#include "xml/pv_xml_member_io.h"

namespace halvorn {

pv_umod_neutralloss::pv_umod_neutralloss(const pv_quant_neutralloss& source, const pv_umod_configfile& unimod) {
  copyFrom(&source, unimod);
}

pv_umod_neutralloss::pv_umod_neutralloss(const pv_quant_pepneutralloss& source, const pv_umod_configfile& unimod) {
  copyFrom(&source, unimod);
}

void pv_umod_neutralloss::copyFrom(const pv_quant_neutralloss* source, const pv_umod_configfile& unimod) {
  // Dropped up front, so a null source or one without the flag leaves no stale value behind.
  flag_.drop();
  // The qualification is needed: an unqualified call would pick this same overload and recurse
  // without end.
  pv_umod_composition::copyFrom(source, unimod);
  if (source != nullptr && source->haveFlag()) flag_.set(source->isFlag());
}

void pv_umod_neutralloss::copyFrom(const pv_quant_pepneutralloss* source, const pv_umod_configfile& unimod) {
  flag_.drop();
  pv_umod_composition::copyFrom(source, unimod);
  if (source != nullptr && source->haveRequired()) flag_.set(source->isRequired());
}

void pv_umod_neutralloss::copyFrom(const pv_umod_neutralloss* other) {
  // Null or the object itself changes nothing, unlike the conversions above, which drop the flag
  // on null.
  if (other != nullptr && other != this) *this = *other;
}

void pv_umod_neutralloss::defaultValues() { *this = pv_umod_neutralloss(); }

std::string pv_umod_neutralloss::validateShallow(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, false);
}

std::string pv_umod_neutralloss::validateDeep(const pv_xml_schema* schema) const {
  return pv_xml_members::validate(*this, schema, true);
}

bool pv_umod_neutralloss::readElement(pv_xml_dom_helper& helper, pv_xml_element element, const char* form) {
  flag_.drop();
  // The attribute is read only after the composition succeeds; on failure the flag stays dropped.
  if (!pv_umod_composition::readElement(helper, element)) return false;
  pv_xml_member_reader reader(helper, element);
  reader.attribute(form, flag_);
  return reader.ok();
}

bool pv_umod_neutralloss::writeElement(pv_xml_dom_helper& helper, pv_xml_element element, const char* form) const {
  if (!pv_umod_composition::writeElement(helper, element)) return false;
  pv_xml_member_writer writer(helper, element);
  writer.attribute(form, flag_);
  return writer.ok();
}

}  // namespace halvorn
