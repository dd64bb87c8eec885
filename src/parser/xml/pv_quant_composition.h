#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_element.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// An elemental composition of the quantitation file, its "element" children: a local
// definition's "delta" and "Ignore" and the base of the neutral losses.
class pv_quant_composition : public pv_xml_element_class<pv_quant_composition> {
 public:
  std::string getSchemaType() const override { return "mqm:compositionType"; }

  PV_XML_LIST_ACCESSORS(Element, Elements, pv_quant_element, elements_, "mqm:elementRefType")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("element", self.elements_);
  }

 protected:
  pv_xml_owned_list<pv_quant_element> elements_;
};

}  // namespace halvorn
