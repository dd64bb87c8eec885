#pragma once

#include <string>

#include "xml/pv_umod_composition.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_quant_neutralloss;
class pv_quant_pepneutralloss;

// One neutral loss of a specificity: a composition with one boolean, the attribute "flag"
// of a "umod:NeutralLoss" element or "required" of a "umod:PepNeutralLoss" element (the
// form is chosen by the element's reader and writer). Validated in its "flag" form.
class pv_umod_neutralloss : public pv_umod_composition {
 public:
  static constexpr const char* kFlagForm = "flag";
  static constexpr const char* kRequiredForm = "required";

  pv_umod_neutralloss() = default;
  // The composition converted with the Unimod file's elements; the flag from the source's
  // "flag" (a neutral loss) or "required" (a peptide neutral loss) where it has one.
  pv_umod_neutralloss(const pv_quant_neutralloss& source, const pv_umod_configfile& unimod);
  pv_umod_neutralloss(const pv_quant_pepneutralloss& source, const pv_umod_configfile& unimod);
  void copyFrom(const pv_quant_neutralloss* source, const pv_umod_configfile& unimod);
  void copyFrom(const pv_quant_pepneutralloss* source, const pv_umod_configfile& unimod);

  void copyFrom(const pv_umod_neutralloss* other);
  void defaultValues();

  std::string getSchemaType() const override { return "umod:NeutralLoss_t"; }
  std::string validateShallow(const pv_xml_schema* schema) const override;
  std::string validateDeep(const pv_xml_schema* schema) const override;

  PV_XML_BOOL_ACCESSORS(Flag, flag_, "xs:boolean")

  bool readElement(pv_xml_dom_helper& helper, pv_xml_element element, const char* form = kFlagForm);
  bool writeElement(pv_xml_dom_helper& helper, pv_xml_element element, const char* form = kFlagForm) const;

 private:
  pv_xml_value<bool> flag_;
};

}  // namespace halvorn
