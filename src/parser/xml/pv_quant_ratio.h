#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_numerator.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// One reported ratio of a method: a name, and the components of its numerator and its
// denominator. All numerators are written before all denominators.
class pv_quant_ratio : public pv_xml_element_class<pv_quant_ratio> {
 public:
  std::string getSchemaType() const override { return "mqm:ratioType"; }

  PV_XML_NAMED_LIST_ACCESSORS(Numerator, Numerators, pv_quant_numerator, numerators_, "mqm:numerator_denominatorType")
  PV_XML_NAMED_LIST_ACCESSORS(Denominator, Denominators, pv_quant_numerator, denominators_, "mqm:numerator_denominatorType")
  PV_XML_TEXT_ACCESSORS(Name, name_, "mqm:ratioNameType")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("numerator_component", self.numerators_);
    v.list("denominator_component", self.denominators_);
    v.attribute("name", self.name_);
  }

  pv_xml_owned_list<pv_quant_numerator> numerators_;
  pv_xml_owned_list<pv_quant_numerator> denominators_;
  pv_xml_value<std::string> name_;
};

}  // namespace halvorn
