/*
 * Pairs a symbol with a whole-number count and passes both to a visitor as XML attributes.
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

// One "element" child of a quantitation composition: an element symbol and a count.
class pv_quant_element : public pv_xml_element_class<pv_quant_element> {
 public:
  std::string getSchemaType() const override { return "mqm:elementRefType"; }

  PV_XML_TEXT_ACCESSORS(Symbol, symbol_, "mqm:elementType")
  PV_XML_INT_ACCESSORS(Number, number_, "xs:integer")

 private:
  // The friendship is needed because visitMembers and the fields it touches are private.
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("symbol", self.symbol_);
    v.attribute("number", self.number_);
  }

  pv_xml_value<std::string> symbol_;
  // The count starts at 1, not 0, so an object given just a symbol counts one of that element.
  pv_xml_value<int32_t> number_{1};
};

}  // namespace halvorn
