/*
 * Carries a monoisotopic and an average value as two independent attributes; neither is computed
 * from the other.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// The m/z values of a component, held as text.
class pv_quant_moverz : public pv_xml_element_class<pv_quant_moverz> {
 public:
  std::string getSchemaType() const override { return "mqm:moverzType"; }

  // Nothing is parsed or rounded here, so the digits given are the digits kept.
  PV_XML_TEXT_ACCESSORS(Monoisotopic, monoisotopic_, "mqm:massType")
  PV_XML_TEXT_ACCESSORS(Average, average_, "mqm:massType")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("monoisotopic", self.monoisotopic_);
    v.attribute("average", self.average_);
  }

  // The starting text "0.0" is an ordinary value, so comparing text cannot tell an untouched field
  // from one set to "0.0".
  pv_xml_value<std::string> monoisotopic_{"0.0"};
  pv_xml_value<std::string> average_{"0.0"};
};

}  // namespace halvorn
