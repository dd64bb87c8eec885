#pragma once

#include <cstdint>
#include <string>

#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_quant_element;
class pv_xml_dom_helper;
class pv_xml_members;

// One element reference of the Unimod file, a "umod:element" child: the symbol of an element
// (an element's title) and how many atoms of it. Both are attributes.
class pv_umod_elemref : public pv_xml_element_class<pv_umod_elemref> {
 public:
  pv_umod_elemref() = default;
  // The symbol and the number of a quantitation element, each where it has one.
  explicit pv_umod_elemref(const pv_quant_element& source);
  using pv_xml_element_subclass::copyFrom;
  void copyFrom(const pv_quant_element* source);

  std::string getSchemaType() const override { return "umod:elem_ref_t"; }

  PV_XML_TEXT_ACCESSORS(Symbol, symbol_, "xs:string")
  PV_XML_INT_ACCESSORS(Number, number_, "xs:integer")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("symbol", self.symbol_);
    v.attribute("number", self.number_);
  }

  pv_xml_value<std::string> symbol_;
  pv_xml_value<int32_t> number_;
};

}  // namespace halvorn
