/*
 * Keeps a correction's three attributes and its numeric text together, and hands them to a visitor
 * as name and field pairs. The number is never parsed here, so its spelling is kept.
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

// One "correction" of a component: shift, type, element, and a numeric value held as the
// element's text exactly as read or set.
class pv_quant_correction : public pv_xml_element_class<pv_quant_correction> {
 public:
  std::string getSchemaType() const override { return "mqm:correctionType"; }

  PV_XML_INT_ACCESSORS(Shift, shift_, "xs:integer")
  PV_XML_TEXT_ACCESSORS(Type, type_, "mqm:correctionTypeType")
  PV_XML_TEXT_ACCESSORS(Element, element_, "xs:string")
  std::string getContent() const { return content_; }
  // Null is stored as empty text, not as the "0.0" a new object starts with; assigning a null
  // pointer to a std::string would be undefined.
  void setContent(const char* value) { content_ = value == nullptr ? "" : value; }
  std::string getContentSchemaType() const { return "xs:double"; }

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("shift", self.shift_);
    v.attribute("type", self.type_);
    v.attribute("element", self.element_);
    v.content(self.content_);
  }

  // Starts at -1, so a default object differs from one whose shift is 0.
  pv_xml_value<int32_t> shift_{-1};
  pv_xml_value<std::string> type_;
  pv_xml_value<std::string> element_;
  std::string content_ = "0.0";
};

}  // namespace halvorn
