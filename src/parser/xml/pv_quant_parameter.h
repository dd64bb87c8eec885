/*
 * Represents a setting as a name, a description and a value that is kept as plain text. The value
 * is the body of the element and the other two are attributes.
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

// One named parameter of a quantitation settings element, a "parameter" element: name,
// description and its value as the element's text.
class pv_quant_parameter : public pv_xml_element_class<pv_quant_parameter> {
 public:
  std::string getSchemaType() const override { return "mqm:parameterType"; }

  PV_XML_TEXT_ACCESSORS(Name, name_, "mqm:parameterNameType")
  PV_XML_TEXT_ACCESSORS(Description, description_, "xs:string")
  std::string getValue() const { return value_; }
  // Any text is accepted, and null becomes an empty value because std::string cannot be assigned
  // from a null pointer.
  void setValue(const char* value) { value_ = value == nullptr ? "" : value; }
  // The declared type is the general simple type, so the meaning of the text depends on which
  // parameter is named.
  std::string getValueSchemaType() const { return "xs:anySimpleType"; }

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("name", self.name_);
    v.attribute("description", self.description_);
    v.content(self.value_);
  }

  pv_xml_value<std::string> name_;
  pv_xml_value<std::string> description_;
  std::string value_;
};

}  // namespace halvorn
