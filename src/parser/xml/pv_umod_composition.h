#pragma once

#include <string>

#include "xml/pv_umod_elemref_holder.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_quant_component;
class pv_quant_composition;
class pv_umod_configfile;
class pv_xml_dom_helper;
class pv_xml_members;

// An elemental composition with its masses: the content of a modification's "umod:delta"
// and "umod:Ignore" elements and the base of the neutral losses. The element name is the
// holder's. Masses are written "%.4f" (average) and "%.6f" (monoisotopic).
class pv_umod_composition : public pv_xml_element_class<pv_umod_composition>, public pv_umod_elemref_holder {
 public:
  pv_umod_composition() = default;
  // References from the quantitation composition's elements; both masses (flags set) from
  // the elements of the Unimod file, looked up by title ignoring case (an unknown symbol
  // counts 0). No composition string.
  pv_umod_composition(const pv_quant_composition& source, const pv_umod_configfile& unimod);
  using pv_xml_element_subclass::copyFrom;
  void copyFrom(const pv_quant_composition* source, const pv_umod_configfile& unimod);
  // Masses for the isotopes of a component: a reference whose symbol is the old symbol of
  // one of the component's isotopes (the first, matched with case) counts with the masses
  // of the isotope's new element. Nothing changes for a component without isotopes; the
  // have flags keep their state.
  void updateMasses(const pv_umod_configfile& unimod, const pv_quant_component& component);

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
