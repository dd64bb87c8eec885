/*
 * Adds ion selection settings to the shared parameter list. One setting, the ion series, is the
 * text of a child element, and the rest are attributes. The inherited list and these fields are
 * passed to a visitor in one sequence.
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

// The "multiplex" protocol: parameters and the settings of multiplexed quantitation from
// fragment ions. The intensity threshold is held as text.
class pv_quant_multiplex : public pv_xml_element_subclass<pv_quant_multiplex, pv_quant_parameters> {
 public:
  std::string getSchemaType() const override { return "mqm:multiplexType"; }

  // The overload below takes a std::string, so a caller holding one need not go through a C
  // string.
  PV_XML_TEXT_ACCESSORS(IonSeries, ionSeries_, "mqm:ionSeriesType")
  void setIonSeries(std::string value) { ionSeries_.set(value); }
  PV_XML_BOOL_ACCESSORS(ExcludeInternalLabel, excludeInternalLabel_, "xs:boolean")
  PV_XML_TEXT_ACCESSORS(IonIntensityThreshold, ionIntensityThreshold_, "mqm:ionIntensityThresholdType")
  PV_XML_BOOL_ACCESSORS(ExcludeIsobaricFragments, excludeIsobaricFragments_, "xs:boolean")
  PV_XML_INT_ACCESSORS(MinIonPairs, minIonPairs_, "xs:integer")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    // The inherited parameters are named here because this function replaces the base class's
    // version rather than adding to it.
    v.list("parameter", self.parameters_);
    v.textChild("ion_series", self.ionSeries_);
    v.attribute("exclude_internal_label", self.excludeInternalLabel_);
    v.attribute("ion_intensity_threshold", self.ionIntensityThreshold_);
    v.attribute("exclude_isobaric_fragments", self.excludeIsobaricFragments_);
    v.attribute("min_ion_pairs", self.minIonPairs_);
  }

  pv_xml_value<std::string> ionSeries_;
  // Both exclusion switches start true, so internal labels and isobaric fragments are left out
  // unless a switch is set to false.
  pv_xml_value<bool> excludeInternalLabel_{true};
  pv_xml_value<std::string> ionIntensityThreshold_{"0.1"};
  pv_xml_value<bool> excludeIsobaricFragments_{true};
  // An integer, unlike the intensity threshold above, with a default minimum of 4 pairs.
  pv_xml_value<int32_t> minIonPairs_{4};
};

}  // namespace halvorn
