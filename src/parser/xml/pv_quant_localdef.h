/*
 * Describes a modification through owned child objects and a title. Specificities and ignored
 * compositions may repeat, while the delta is a single child. The visitor sees the children first
 * and the title attribute last.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_composition.h"
#include "xml/pv_quant_specificity.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// A modification defined in the quantitation file, a "local_definition" element: title,
// specificities, delta and ignored compositions.
class pv_quant_localdef : public pv_xml_element_class<pv_quant_localdef> {
 public:
  std::string getSchemaType() const override { return "mqm:local_definitionType"; }

  // Delta and Ignore share the class pv_quant_composition, so only the field and the XML name tell
  // a delta from an ignored composition.
  PV_XML_LIST_ACCESSORS(Specificity, Specificities, pv_quant_specificity, specificities_, "mqm:specificityType")
  PV_XML_CHILD_ACCESSORS(Delta, pv_quant_composition, delta_, "mqm:compositionType")
  PV_XML_LIST_ACCESSORS(Ignore, Ignores, pv_quant_composition, ignores_, "mqm:compositionType")
  PV_XML_TEXT_ACCESSORS(Title, title_, "xs:string")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("specificity", self.specificities_);
    v.object("delta", self.delta_);
    v.list("Ignore", self.ignores_);
    v.attribute("title", self.title_);
  }

  pv_xml_owned_list<pv_quant_specificity> specificities_;
  pv_xml_owned_child<pv_quant_composition> delta_;
  pv_xml_owned_list<pv_quant_composition> ignores_;
  pv_xml_value<std::string> title_;
};

}  // namespace halvorn
