#pragma once

#include <string>

#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// One cross-reference of a modification, a "umod:xref" element: the texts of its first
// "umod:text", "umod:source" and "umod:url" children.
class pv_umod_xref : public pv_xml_element_class<pv_umod_xref> {
 public:
  std::string getSchemaType() const override { return "umod:xref_t"; }

  PV_XML_TEXT_ACCESSORS(Text, text_, "xs:string")
  PV_XML_TEXT_ACCESSORS(Source, source_, "umod:xref_source_t")
  PV_XML_TEXT_ACCESSORS(Url, url_, "xs:string")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.textChild("umod:text", self.text_);
    v.textChild("umod:source", self.source_);
    v.textChild("umod:url", self.url_);
  }

  pv_xml_value<std::string> text_;
  pv_xml_value<std::string> source_;
  pv_xml_value<std::string> url_;
};

}  // namespace halvorn
