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

// One isotope substitution of a component: the element replaced ("old") and the element
// that takes its place ("new"), each the text of a child.
class pv_quant_isotope : public pv_xml_element_class<pv_quant_isotope> {
 public:
  std::string getSchemaType() const override { return "mqm:isotopeType"; }

  PV_XML_TEXT_ACCESSORS(Old, old_, "mqm:elementType")
  PV_XML_TEXT_ACCESSORS(New, new_, "mqm:elementType")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.textChild("old", self.old_);
    v.textChild("new", self.new_);
  }

  pv_xml_value<std::string> old_;
  pv_xml_value<std::string> new_;
};

}  // namespace halvorn
