/*
 * Gathers the whole configuration of one quantitation method in a single owning object. Repeated
 * children sit in lists, optional settings in single owned children, and simple options in
 * attribute values. A visitor walks them in one fixed sequence: lists, then the "comp" text, then
 * the settings objects, then the attributes. The nested classes list their own members, so this
 * class names just its direct children.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_component.h"
#include "xml/pv_quant_integration.h"
#include "xml/pv_quant_modgroup.h"
#include "xml/pv_quant_normalisation.h"
#include "xml/pv_quant_outliers.h"
#include "xml/pv_quant_protocol.h"
#include "xml/pv_quant_quality.h"
#include "xml/pv_quant_ratio.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// One quantitation method, a "method" element: modification groups, components, report
// ratios, exclusions and seq entries, the optional settings children and the protein-level
// reporting attributes. Numeric-looking "sig_threshold_value" and "show_sub_sets" are text.
class pv_quant_method : public pv_xml_element_class<pv_quant_method> {
 public:
  std::string getSchemaType() const override { return "mqm:methodType"; }

  // Modification groups, components and ratios are objects with structure of their own, whereas
  // exclusions and seq entries are bare strings and need no element class.
  PV_XML_NAMED_LIST_ACCESSORS(ModificationGroup, ModificationGroups, pv_quant_modgroup, modificationGroups_,
                              "mqm:modification_groupType")
  PV_XML_NAMED_LIST_ACCESSORS(Component, Components, pv_quant_component, components_, "mqm:componentType")
  PV_XML_NAMED_LIST_ACCESSORS(ReportRatio, ReportRatios, pv_quant_ratio, reportRatios_, "mqm:ratioType")
  PV_XML_TEXT_LIST_ACCESSORS(Exclusion, Exclusions, exclusions_, "xs:string")
  PV_XML_TEXT_LIST_ACCESSORS(Seq, Seqs, seqs_, "mqm:seqType")
  PV_XML_TEXT_ACCESSORS(Comp, comp_, "mqm:compType")
  PV_XML_CHILD_ACCESSORS(Quality, pv_quant_quality, quality_, "mqm:qualityType")
  PV_XML_CHILD_ACCESSORS(Integration, pv_quant_integration, integration_, "mqm:integrationType")
  PV_XML_CHILD_ACCESSORS(Outliers, pv_quant_outliers, outliers_, "mqm:outliersType")
  PV_XML_CHILD_ACCESSORS(Normalisation, pv_quant_normalisation, normalisation_, "mqm:normalisationType")
  PV_XML_CHILD_ACCESSORS(Protocol, pv_quant_protocol, protocol_, "mqm:protocolType")
  PV_XML_TEXT_ACCESSORS(Name, name_, "mqm:methodNameType")
  PV_XML_TEXT_ACCESSORS(Description, description_, "xs:string")
  PV_XML_BOOL_ACCESSORS(ConstrainSearch, constrainSearch_, "xs:boolean")
  PV_XML_TEXT_ACCESSORS(ProteinRatioType, proteinRatioType_, "mqm:calcType")
  PV_XML_BOOL_ACCESSORS(ReportDetail, reportDetail_, "xs:boolean")
  PV_XML_INT_ACCESSORS(MinNumPeptides, minNumPeptides_, "xs:integer")
  PV_XML_TEXT_ACCESSORS(ProtScoreType, protScoreType_, "mqm:proteinScoreType")
  PV_XML_TEXT_ACCESSORS(SigThresholdValue, sigThresholdValue_, "mqm:sig_threshold_valueType")
  PV_XML_TEXT_ACCESSORS(ShowSubSets, showSubSets_, "xs:double")
  PV_XML_BOOL_ACCESSORS(RequireBoldRed, requireBoldRed_, "xs:boolean")

 private:
  friend class pv_xml_members;
  // Self is a template parameter, so the same list can serve a const method and a mutable one. A
  // new field has to be added here as well as below, since a visitor sees only what this function
  // passes on.
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    // The XML name is "modifications" although the field and its schema type speak of modification
    // groups; each list item is one whole group.
    v.list("modifications", self.modificationGroups_);
    v.list("component", self.components_);
    v.list("report_ratio", self.reportRatios_);
    // Text lists hold one string per repeated element, so two "exclusion" elements correspond to
    // two vector entries.
    v.textList("exclusion", self.exclusions_);
    v.textList("seq", self.seqs_);
    // Unlike the attributes further down, "comp" is the text of a child element, though it is
    // stored in the same kind of field.
    v.textChild("comp", self.comp_);
    v.object("quality", self.quality_);
    v.object("integration", self.integration_);
    v.object("outliers", self.outliers_);
    v.object("normalisation", self.normalisation_);
    // The protocol is visited like the other settings objects, but its class chooses between
    // several kinds in its own read and write code instead of offering a member list.
    v.object("protocol", self.protocol_);
    v.attribute("name", self.name_);
    v.attribute("description", self.description_);
    v.attribute("constrain_search", self.constrainSearch_);
    v.attribute("protein_ratio_type", self.proteinRatioType_);
    v.attribute("report_detail", self.reportDetail_);
    v.attribute("min_num_peptides", self.minNumPeptides_);
    v.attribute("prot_score_type", self.protScoreType_);
    v.attribute("sig_threshold_value", self.sigThresholdValue_);
    v.attribute("show_sub_sets", self.showSubSets_);
    v.attribute("require_bold_red", self.requireBoldRed_);
  }

  pv_xml_owned_list<pv_quant_modgroup> modificationGroups_;
  pv_xml_owned_list<pv_quant_component> components_;
  pv_xml_owned_list<pv_quant_ratio> reportRatios_;
  // Plain vectors keep entries in the order they were added and do not remove duplicates.
  std::vector<std::string> exclusions_;
  std::vector<std::string> seqs_;
  pv_xml_value<std::string> comp_;
  pv_xml_owned_child<pv_quant_quality> quality_;
  pv_xml_owned_child<pv_quant_integration> integration_;
  pv_xml_owned_child<pv_quant_outliers> outliers_;
  pv_xml_owned_child<pv_quant_normalisation> normalisation_;
  pv_xml_owned_child<pv_quant_protocol> protocol_;
  pv_xml_value<std::string> name_;
  pv_xml_value<std::string> description_;
  // Starts true, so a method that leaves this option alone constrains the search; turning it off
  // takes an explicit false.
  pv_xml_value<bool> constrainSearch_{true};
  pv_xml_value<std::string> proteinRatioType_;
  pv_xml_value<bool> reportDetail_{true};
  // The default minimum is 2, not 0 or 1.
  pv_xml_value<int32_t> minNumPeptides_{2};
  pv_xml_value<std::string> protScoreType_;
  // Kept as text, so the default is the exact string "0.05" and a value such as "0.050" would keep
  // its last zero.
  pv_xml_value<std::string> sigThresholdValue_{"0.05"};
  pv_xml_value<std::string> showSubSets_{"0.0"};
  // No starting value is given here, unlike constrainSearch_ and reportDetail_, so the default
  // comes from pv_xml_value<bool> itself.
  pv_xml_value<bool> requireBoldRed_;
};

}  // namespace halvorn
