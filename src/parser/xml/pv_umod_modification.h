#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xml/pv_umod_composition.h"
#include "xml/pv_umod_specificity.h"
#include "xml/pv_umod_xref.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_quant_component;
class pv_quant_localdef;
class pv_quant_unmodified;
class pv_umod_configfile;
class pv_xml_members;

// One modification of the Unimod file, a "umod:mod" element: descriptive attributes, the
// delta composition, ignored compositions, alternative names, cross-references and the
// specificities. It also names the entries under which it appears in the search server's
// modifications file (getModFileList) and finds the specificity group behind such a name.
class pv_umod_modification : public pv_xml_element_class<pv_umod_modification> {
 public:
  pv_umod_modification() = default;
  // A modification from a local definition of the quantitation file: its specificities,
  // delta (when it has one) and ignored compositions converted with the Unimod file's
  // elements; title and full name both the definition's title.
  pv_umod_modification(const pv_quant_localdef& source, const pv_umod_configfile& unimod);
  // A modification from an "unmodified" entry: one specificity with its site and position
  // (where it has them), a delta of masses 0.0, title and full name "unmodified".
  explicit pv_umod_modification(const pv_quant_unmodified& source);
  using pv_xml_element_subclass::copyFrom;
  void copyFrom(const pv_quant_localdef* source, const pv_umod_configfile& unimod);
  void copyFrom(const pv_quant_unmodified* source);
  // The masses of the delta, the ignored compositions and every neutral loss for the
  // isotopes of a component (pv_umod_composition::updateMasses); nothing changes for a
  // component without isotopes.
  void updateMasses(const pv_umod_configfile& unimod, const pv_quant_component& component);

  // Selection bits of getModFileList.
  enum : unsigned { kOrdinary = 1, kHidden = 2, kSubstitution = 4 };

  std::string getSchemaType() const override { return "umod:mod_t"; }

  PV_XML_LIST_ACCESSORS(Specificity, Specificities, pv_umod_specificity, specificities_, "umod:specificity_t")
  PV_XML_CHILD_ACCESSORS(Delta, pv_umod_composition, delta_, "umod:composition_t")
  PV_XML_LIST_ACCESSORS(Ignore, Ignores, pv_umod_composition, ignores_, "umod:composition_t")
  PV_XML_LIST_ACCESSORS(Xref, Xrefs, pv_umod_xref, xrefs_, "umod:xref_t")
  PV_XML_TEXT_ACCESSORS(MiscNotes, miscNotes_, "xs:string")
  PV_XML_TEXT_ACCESSORS(Title, title_, "xs:string")
  PV_XML_TEXT_ACCESSORS(FullName, fullName_, "xs:string")
  PV_XML_BOOL_ACCESSORS(Approved, approved_, "xs:boolean")
  PV_XML_TEXT_ACCESSORS(UsernameOfPoster, usernameOfPoster_, "xs:string")
  PV_XML_TEXT_ACCESSORS(GroupOfPoster, groupOfPoster_, "xs:string")
  PV_XML_TEXT_ACCESSORS(DateTimePosted, dateTimePosted_, "xs:string")
  PV_XML_TEXT_ACCESSORS(DateTimeModified, dateTimeModified_, "xs:string")

  PV_XML_TEXT_LIST_ACCESSORS(AltName, AltNames, altNames_, "xs:string")

  // The modifications-file names of the specificities that `flags` selects, sorted ignoring case.
  std::vector<std::string> getModFileList(unsigned flags) const;
  // The specificity group of the specificities behind a modifications-file name (sites in stored
  // order, compared with case); -1 when no name matches.
  int findSpecGroup(const char* name) const;

  // Every composition (delta, neutral losses, peptide neutral losses, ignores) gets masses
  // from `massesOf(symbol, mono, average)`; the have flags keep their state.
  template <class Lookup>
  void computeMasses(Lookup massesOf) {
    forEachComposition([&](pv_umod_composition& c) { c.computeMasses(massesOf); });
  }

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.list("umod:specificity", self.specificities_);
    v.object("umod:delta", self.delta_);
    v.list("umod:Ignore", self.ignores_);
    v.textList("umod:alt_name", self.altNames_);
    v.list("umod:xref", self.xrefs_);
    v.textChild("umod:misc_notes", self.miscNotes_);
    v.attribute("title", self.title_);
    v.attribute("full_name", self.fullName_);
    v.attribute("approved", self.approved_);
    v.attribute("username_of_poster", self.usernameOfPoster_);
    v.attribute("group_of_poster", self.groupOfPoster_);
    v.attribute("date_time_posted", self.dateTimePosted_);
    v.attribute("date_time_modified", self.dateTimeModified_);
  }

  struct ModFileName {
    std::string name;
    int specGroup;
  };
  // The naming walk over the specificities: `selectAll` skips the selection by `flags`,
  // `sortSites` sorts the merged sites.
  std::vector<ModFileName> modFileNames(unsigned flags, bool selectAll, bool sortSites) const;
  void forEachComposition(const std::function<void(pv_umod_composition&)>& apply);

  pv_xml_owned_list<pv_umod_specificity> specificities_;
  pv_xml_owned_child<pv_umod_composition> delta_;
  pv_xml_owned_list<pv_umod_composition> ignores_;
  std::vector<std::string> altNames_;
  pv_xml_owned_list<pv_umod_xref> xrefs_;
  pv_xml_value<std::string> miscNotes_;
  pv_xml_value<std::string> title_;
  pv_xml_value<std::string> fullName_;
  pv_xml_value<bool> approved_;
  pv_xml_value<std::string> usernameOfPoster_;
  pv_xml_value<std::string> groupOfPoster_;
  pv_xml_value<std::string> dateTimePosted_;
  pv_xml_value<std::string> dateTimeModified_;
};

}  // namespace halvorn
