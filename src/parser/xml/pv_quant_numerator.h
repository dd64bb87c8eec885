/*
 * Stores one term of a ratio: a named component, its weight and free text. The name and
 * coefficient are attributes, while the text is the body of the element.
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

// One component of a ratio's numerator or denominator: its name, a coefficient held as
// text, and the element's text.
class pv_quant_numerator : public pv_xml_element_class<pv_quant_numerator> {
 public:
  std::string getSchemaType() const override { return "mqm:numerator_denominatorType"; }

  PV_XML_TEXT_ACCESSORS(Name, name_, "xs:string")
  PV_XML_TEXT_ACCESSORS(Coefficient, coefficient_, "xs:double")
  std::string getContent() const { return content_; }
  // Null clears the text to empty, which is also its starting state.
  void setContent(const char* value) { content_ = value == nullptr ? "" : value; }
  std::string getContentSchemaType() const { return "xs:string"; }

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("name", self.name_);
    v.attribute("coefficient", self.coefficient_);
    v.content(self.content_);
  }

  pv_xml_value<std::string> name_;
  // The default weight is the text "1.0", so a term with no coefficient given counts once;
  // arithmetic needs a conversion first.
  pv_xml_value<std::string> coefficient_{"1.0"};
  std::string content_;
};

}  // namespace halvorn
