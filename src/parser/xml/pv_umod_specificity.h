#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "xml/pv_umod_neutralloss.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_quant_specificity;
class pv_umod_configfile;
class pv_xml_dom_helper;
class pv_xml_members;
class pv_xml_schema;

// One specificity of a modification, a "umod:specificity" element: where the modification
// applies (site, position), its classification, spec group, hidden state, notes, neutral
// losses and peptide neutral losses. It has no base class: pv_xml_schema's
// validateComplexObject does not take it, its own checks do the same work.
class pv_umod_specificity {
 public:
  pv_umod_specificity() = default;
  // Neutral losses (flag form) and peptide neutral losses (required form) converted with
  // the Unimod file's elements, the site and position where the source has them, and spec
  // group 0.
  pv_umod_specificity(const pv_quant_specificity& source, const pv_umod_configfile& unimod);
  void copyFrom(const pv_quant_specificity* source, const pv_umod_configfile& unimod);
  virtual ~pv_umod_specificity() = default;
  virtual std::string getSchemaType() const { return "umod:specificity_t"; }
  virtual std::string validateShallow(const pv_xml_schema* schema) const;
  virtual std::string validateDeep(const pv_xml_schema* schema) const;

  void copyFrom(const pv_umod_specificity* other);
  void defaultValues();

  PV_XML_LIST_ACCESSORS(NeutralLoss, NeutralLosses, pv_umod_neutralloss, neutralLosses_, "umod:NeutralLoss_t")
  PV_XML_LIST_ACCESSORS(PepNeutralLoss, PepNeutralLosses, pv_umod_neutralloss, pepNeutralLosses_,
                        "umod:PepNeutralLoss_t")
  PV_XML_TEXT_ACCESSORS(MiscNotes, miscNotes_, "xs:string")
  PV_XML_BOOL_ACCESSORS(Hidden, hidden_, "xs:boolean")
  PV_XML_TEXT_ACCESSORS(Site, site_, "xs:string")
  PV_XML_TEXT_ACCESSORS(Position, position_, "umod:position_t")
  PV_XML_TEXT_ACCESSORS(Classification, classification_, "umod:classification_t")
  PV_XML_INT_ACCESSORS(SpecGroup, specGroup_, "xs:integer")

  // Runs `apply` on each neutral loss, then on each peptide neutral loss.
  void forEachLoss(const std::function<void(pv_umod_composition&)>& apply);

  bool readElement(pv_xml_dom_helper& helper, pv_xml_element element);
  bool writeElement(pv_xml_dom_helper& helper, pv_xml_element element) const;

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("umod:NeutralLoss", self.neutralLosses_, pv_umod_neutralloss::kFlagForm);
    v.list("umod:PepNeutralLoss", self.pepNeutralLosses_, pv_umod_neutralloss::kRequiredForm);
    v.textChild("umod:misc_notes", self.miscNotes_);
    v.attribute("hidden", self.hidden_);
    v.attribute("site", self.site_);
    v.attribute("position", self.position_);
    v.attribute("classification", self.classification_);
    v.attribute("spec_group", self.specGroup_);
  }

  pv_xml_owned_list<pv_umod_neutralloss> neutralLosses_;
  pv_xml_owned_list<pv_umod_neutralloss> pepNeutralLosses_;
  pv_xml_value<std::string> miscNotes_;
  pv_xml_value<bool> hidden_;
  pv_xml_value<std::string> site_;
  pv_xml_value<std::string> position_;
  pv_xml_value<std::string> classification_;
  pv_xml_value<int32_t> specGroup_;
};

}  // namespace halvorn
