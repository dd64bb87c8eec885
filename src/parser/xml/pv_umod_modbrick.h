#pragma once

#include <string>

#include "xml/pv_umod_elemref_holder.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_dom_helper;
class pv_xml_members;

// One modification brick of the Unimod file, a "umod:brick" entry: names, masses (written
// "%.4f" average, "%.6f" monoisotopic) and its element references.
class pv_umod_modbrick : public pv_xml_element_class<pv_umod_modbrick>, public pv_umod_elemref_holder {
 public:
  std::string getSchemaType() const override { return "umod:brick_t"; }

  PV_XML_TEXT_ACCESSORS(Title, title_, "xs:string")
  PV_XML_TEXT_ACCESSORS(FullName, fullName_, "xs:string")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("umod:element", self.elemRefs_);
    v.attribute("title", self.title_);
    v.attribute("full_name", self.fullName_);
    v.attribute("avge_mass", self.avgeMass_, "%.4f");
    v.attribute("mono_mass", self.monoMass_, "%.6f");
  }

  pv_xml_value<std::string> title_;
  pv_xml_value<std::string> fullName_;
};

}  // namespace halvorn
