/*
 * Models one quantitation component as typed members plus a single function that ties each member
 * to its XML name. Callers work through the accessors the macros generate, while XML code passes a
 * visitor to visitMembers and meets the same members there. A new member therefore needs both an
 * accessor line and a visit call.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_correction.h"
#include "xml/pv_quant_isotope.h"
#include "xml/pv_quant_modgroup.h"
#include "xml/pv_quant_moverz.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// One component of a method: modification groups, m/z values, isotope substitutions, a
// file index and corrections. Its children are written in the order "modifications",
// "moverz", "isotope", "file_index", "correction"; the name is an attribute.
class pv_quant_component : public pv_xml_element_class<pv_quant_component> {
 public:
  std::string getSchemaType() const override { return "mqm:componentType"; }

  PV_XML_CHILD_ACCESSORS(Moverz, pv_quant_moverz, moverz_, "mqm:moverzType")
  PV_XML_NAMED_LIST_ACCESSORS(ModificationGroup, ModificationGroups, pv_quant_modgroup, modificationGroups_, "mqm:modification_groupType")
  PV_XML_LIST_ACCESSORS(Isotope, Isotopes, pv_quant_isotope, isotopes_, "mqm:isotopeType")
  PV_XML_INT_ACCESSORS(FileIndex, fileIndex_, "mqm:file_indexType")
  PV_XML_LIST_ACCESSORS(Correction, Corrections, pv_quant_correction, corrections_, "mqm:correctionType")
  PV_XML_TEXT_ACCESSORS(Name, name_, "mqm:componentNameType")

 private:
  friend class pv_xml_members;
  // Self can be deduced as const or non-const, so one body serves visitors that only look at the
  // members and visitors that fill them. The order of the calls is the order of the document's
  // children, not that of the declarations below: moverz_ is declared first but visited second.
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("modifications", self.modificationGroups_);
    v.object("moverz", self.moverz_);
    v.list("isotope", self.isotopes_);
    v.intTextChild("file_index", self.fileIndex_);
    v.list("correction", self.corrections_);
    v.attribute("name", self.name_);
  }

  pv_xml_owned_child<pv_quant_moverz> moverz_;
  pv_xml_owned_list<pv_quant_modgroup> modificationGroups_;
  pv_xml_owned_list<pv_quant_isotope> isotopes_;
  // A new component starts with file index 1, not 0.
  pv_xml_value<int32_t> fileIndex_{1};
  pv_xml_owned_list<pv_quant_correction> corrections_;
  pv_xml_value<std::string> name_;
};

}  // namespace halvorn
