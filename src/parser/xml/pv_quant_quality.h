/*
 * Holds the quality settings of a quantitation method, each as a value with generated accessors
 * that carry its schema type. One template, visitMembers, ties every value to its XML name. Code
 * that reaches it through the friend pv_xml_members meets the inherited parameter list first and
 * then the five attributes.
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

// The "quality" settings of a method: parameters, the minimum precursor charge, the
// isolated-precursor switch, the minimum A1 and the peptide threshold (numbers held as text).
class pv_quant_quality : public pv_xml_element_subclass<pv_quant_quality, pv_quant_parameters> {
 public:
  std::string getSchemaType() const override { return "mqm:qualityType"; }

  PV_XML_INT_ACCESSORS(MinPrecursorCharge, minPrecursorCharge_, "xs:integer")
  PV_XML_BOOL_ACCESSORS(IsolatedPrecursor, isolatedPrecursor_, "xs:boolean")
  PV_XML_TEXT_ACCESSORS(MinimumA1, minimumA1_, "xs:double")
  PV_XML_TEXT_ACCESSORS(PepThresholdType, pepThresholdType_, "mqm:thresholdType")
  PV_XML_TEXT_ACCESSORS(PepThresholdValue, pepThresholdValue_, "xs:double")

 private:
  friend class pv_xml_members;
  // Self is deduced, so the same member list serves const and non-const objects. A new setting
  // needs a line here as well as its field and accessors.
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    // parameters_ is inherited from pv_quant_parameters, yet it is visited here along with this
    // class's own values.
    v.list("parameter", self.parameters_);
    v.attribute("min_precursor_charge", self.minPrecursorCharge_);
    v.attribute("isolated_precursor", self.isolatedPrecursor_);
    v.attribute("minimum_a1", self.minimumA1_);
    v.attribute("pep_threshold_type", self.pepThresholdType_);
    v.attribute("pep_threshold_value", self.pepThresholdValue_);
  }

  pv_xml_value<int32_t> minPrecursorCharge_{1};
  pv_xml_value<bool> isolatedPrecursor_;
  // Text rather than a double keeps the spelling: "0.0" is not reduced to "0".
  pv_xml_value<std::string> minimumA1_{"0.0"};
  pv_xml_value<std::string> pepThresholdType_;
  pv_xml_value<std::string> pepThresholdValue_{"0.05"};
};

}  // namespace halvorn
