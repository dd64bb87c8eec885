/*
 * Extends the shared parameter list with the attributes that steer integration. The inherited list
 * and the attributes reach a visitor through one function, which pairs each field with its XML
 * name. Quantities and their units are separate fields, and nothing here checks that one is set
 * with the other.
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

// The "integration" settings of a method: parameters, then nine attributes held as text
// (numbers too, exactly as read or set).
class pv_quant_integration : public pv_xml_element_subclass<pv_quant_integration, pv_quant_parameters> {
 public:
  std::string getSchemaType() const override { return "mqm:integrationType"; }

  // The numeric settings are text, so a caller that needs a number must convert it. The schema
  // type named in each line is a string and does not make the field a double.
  PV_XML_TEXT_ACCESSORS(Method, method_, "mqm:integrationMethodType")
  PV_XML_TEXT_ACCESSORS(Source, source_, "mqm:scanType")
  PV_XML_TEXT_ACCESSORS(MassDelta, massDelta_, "xs:double")
  PV_XML_TEXT_ACCESSORS(MassDeltaUnit, massDeltaUnit_, "mqm:massUnitType")
  PV_XML_TEXT_ACCESSORS(ElutionTimeDelta, elutionTimeDelta_, "xs:double")
  PV_XML_TEXT_ACCESSORS(ElutionTimeDeltaUnit, elutionTimeDeltaUnit_, "mqm:timeUnitType")
  PV_XML_TEXT_ACCESSORS(ElutionProfileCorrelationThreshold, elutionProfileCorrelationThreshold_, "xs:double")
  PV_XML_TEXT_ACCESSORS(ProcessingOptions, processingOptions_, "mqm:processing_optionsType")
  PV_XML_TEXT_ACCESSORS(PrecursorRange, precursorRange_, "mqm:precursorRangeType")
  void setProcessingOptions(std::string value) { processingOptions_.set(value); }

 private:
  friend class pv_xml_members;
  // This function hides the one in pv_quant_parameters and does not call it, so the inherited
  // parameters must be listed here too, or a visitor given this class would miss them.
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("parameter", self.parameters_);
    v.attribute("method", self.method_);
    v.attribute("source", self.source_);
    v.attribute("mass_delta", self.massDelta_);
    v.attribute("mass_delta_unit", self.massDeltaUnit_);
    v.attribute("elution_time_delta", self.elutionTimeDelta_);
    v.attribute("elution_time_delta_unit", self.elutionTimeDeltaUnit_);
    v.attribute("elution_profile_correlation_threshold", self.elutionProfileCorrelationThreshold_);
    v.attribute("processing_options", self.processingOptions_);
    v.attribute("precursor_range", self.precursorRange_);
  }

  pv_xml_value<std::string> method_;
  pv_xml_value<std::string> source_;
  // The default is the text "0.0", while the unit beside it gets no default text here.
  pv_xml_value<std::string> massDelta_{"0.0"};
  pv_xml_value<std::string> massDeltaUnit_;
  pv_xml_value<std::string> elutionTimeDelta_{"0.0"};
  pv_xml_value<std::string> elutionTimeDeltaUnit_;
  pv_xml_value<std::string> elutionProfileCorrelationThreshold_{"0.0"};
  pv_xml_value<std::string> processingOptions_;
  pv_xml_value<std::string> precursorRange_;
};

}  // namespace halvorn
