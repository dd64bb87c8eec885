/*
 * Puts one boolean attribute on top of an inherited composition, whose elements still hold the
 * formula.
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

// A peptide neutral loss of a quantitation specificity: a composition with the switch "required".
class pv_quant_pepneutralloss : public pv_xml_element_subclass<pv_quant_pepneutralloss, pv_quant_composition> {
 public:
  std::string getSchemaType() const override { return "mqm:PepNeutralLossType"; }

  PV_XML_BOOL_ACCESSORS(Required, required_, "xs:boolean")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    // The base class's own list is not called from here, so the inherited elements must be passed
    // on first by hand.
    v.list("element", self.elements_);
    v.attribute("required", self.required_);
  }

  // No starting value is written here; the default is the one pv_xml_value<bool> supplies.
  pv_xml_value<bool> required_;
};

}  // namespace halvorn
