/*
 * Describes where a modification may sit and which losses go with it. The two loss lists own child
 * elements, while site and position are attributes held as text. visitMembers joins each of them
 * to its XML name, and the generated accessors work on the same fields.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_neutralloss.h"
#include "xml/pv_quant_pepneutralloss.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// One specificity of a local definition: site, position, neutral losses and peptide neutral
// losses.
class pv_quant_specificity : public pv_xml_element_class<pv_quant_specificity> {
 public:
  std::string getSchemaType() const override { return "mqm:specificityType"; }

  PV_XML_LIST_ACCESSORS(NeutralLoss, NeutralLosses, pv_quant_neutralloss, neutralLosses_, "mqm:NeutralLossType")
  PV_XML_LIST_ACCESSORS(PepNeutralLoss, PepNeutralLosses, pv_quant_pepneutralloss, pepNeutralLosses_, "mqm:PepNeutralLossType")
  PV_XML_TEXT_ACCESSORS(Site, site_, "mqm:siteType")
  PV_XML_TEXT_ACCESSORS(Position, position_, "mqm:positionType")

 private:
  friend class pv_xml_members;
  // Neutral losses are visited before peptide neutral losses, whatever order they were added in,
  // because each kind has its own list.
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("NeutralLoss", self.neutralLosses_);
    v.list("PepNeutralLoss", self.pepNeutralLosses_);
    v.attribute("site", self.site_);
    v.attribute("position", self.position_);
  }

  // Separate lists mean that an index counts within one kind only: the first peptide neutral loss
  // has index 0 even after three neutral losses.
  pv_xml_owned_list<pv_quant_neutralloss> neutralLosses_;
  pv_xml_owned_list<pv_quant_pepneutralloss> pepNeutralLosses_;
  pv_xml_value<std::string> site_;
  pv_xml_value<std::string> position_;
};

}  // namespace halvorn
