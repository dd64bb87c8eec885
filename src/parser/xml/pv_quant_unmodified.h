/*
 * Models an element that carries its own text besides two attributes. The text goes through the
 * hand-written content methods, site and position through generated accessors, and visitMembers
 * hands all three to a visitor.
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

// One "unmodified" entry of a modification group: the element's text, a site and a position.
class pv_quant_unmodified : public pv_xml_element_class<pv_quant_unmodified> {
 public:
  std::string getSchemaType() const override { return "mqm:unmodifiedType"; }

  std::string getContent() const { return content_; }
  // A null pointer is stored as empty text, since constructing a std::string from null is
  // undefined.
  void setContent(const char* value) { content_ = value == nullptr ? "" : value; }
  std::string getContentSchemaType() const { return "xs:string"; }
  PV_XML_TEXT_ACCESSORS(Site, site_, "mqm:siteType")
  PV_XML_TEXT_ACCESSORS(Position, position_, "mqm:positionType")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.content(self.content_);
    v.attribute("site", self.site_);
    v.attribute("position", self.position_);
  }

  // A plain string without the pv_xml_value wrapper, so content that was never set and content set
  // to "" look the same.
  std::string content_;
  pv_xml_value<std::string> site_;
  pv_xml_value<std::string> position_;
};

}  // namespace halvorn
