/*
 * Builds on a composition by adding one boolean attribute to its inherited element list.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_composition.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// A neutral loss of a quantitation specificity: a composition with the switch "flag".
class pv_quant_neutralloss : public pv_xml_element_subclass<pv_quant_neutralloss, pv_quant_composition> {
 public:
  std::string getSchemaType() const override { return "mqm:NeutralLossType"; }

  PV_XML_BOOL_ACCESSORS(Flag, flag_, "xs:boolean")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    // The elements_ list lives in the base class, but this function hides the base version, so
    // leaving this line out would drop the composition from a visitor's view.
    v.list("element", self.elements_);
    v.attribute("flag", self.flag_);
  }

  pv_xml_value<bool> flag_;
};

}  // namespace halvorn
