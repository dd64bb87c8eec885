/*
 * Adds matching and charge-state switches to the shared parameter list. A visitor receives the
 * parameters first and then the switches as attributes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_parameters.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// The "precursor" protocol: parameters and three switches.
class pv_quant_precursor : public pv_xml_element_subclass<pv_quant_precursor, pv_quant_parameters> {
 public:
  std::string getSchemaType() const override { return "mqm:precursorType"; }

  // The switches are independent: setting one neither sets nor clears another, and no combination
  // is rejected here.
  PV_XML_BOOL_ACCESSORS(AllowMassTimeMatch, allowMassTimeMatch_, "xs:boolean")
  PV_XML_BOOL_ACCESSORS(AllowElutionShift, allowElutionShift_, "xs:boolean")
  PV_XML_BOOL_ACCESSORS(AllChargeStates, allChargeStates_, "xs:boolean")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    // Without this line a visitor given this class would not see the parameters, because the base
    // version is hidden.
    v.list("parameter", self.parameters_);
    v.attribute("allow_mass_time_match", self.allowMassTimeMatch_);
    v.attribute("allow_elution_shift", self.allowElutionShift_);
    v.attribute("all_charge_states", self.allChargeStates_);
  }

  // The switches get no explicit default here, unlike those in pv_quant_multiplex.
  pv_xml_value<bool> allowMassTimeMatch_;
  pv_xml_value<bool> allowElutionShift_;
  pv_xml_value<bool> allChargeStates_;
};

}  // namespace halvorn
