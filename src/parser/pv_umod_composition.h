#pragma once

#include <string>

#include "pv_umod_elemref_holder.h"
#include "pv_xml_accessors.h"
#include "pv_xml_element.h"
#include "pv_xml_element_class.h"
#include "pv_xml_value.h"

namespace halvorn {

class pv_umod_configfile;
class pv_xml_dom_helper;
class pv_xml_members;

// An elemental composition with its masses: the content of a modification's "umod:delta"
// and "umod:Ignore" elements and the base of the neutral losses. The element name is the
// holder's. Masses are written "%.4f" (average) and "%.6f" (monoisotopic).
class pv_umod_composition : public pv_xml_element_class<pv_umod_composition>, public pv_umod_elemref_holder {
 public:
  std::string getSchemaType() const override { return "umod:composition_t"; }

  PV_XML_TEXT_ACCESSORS(CompositionString, composition_, "xs:string")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("umod:element", self.elemRefs_);
    v.attribute("composition", self.composition_);
    v.attribute("avge_mass", self.avgeMass_, "%.4f");
    v.attribute("mono_mass", self.monoMass_, "%.6f");
  }

  pv_xml_value<std::string> composition_;
};

}  // namespace halvorn
