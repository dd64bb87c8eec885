/*
 * Combines a list of modification file names with unmodified entries and local definitions. The
 * file names are plain strings managed by index through hand-written methods, while the other two
 * lists hold owned objects behind generated accessors. A name is typically looked up first and the
 * index then used to read or delete it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/pv_quant_localdef.h"
#include "xml/pv_quant_unmodified.h"
#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_owned_child.h"
#include "xml/pv_xml_owned_list.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_xml_members;

// A modification group, a "modifications" element: modification files taking part,
// "unmodified" entries and local definitions, with a name and a mode.
class pv_quant_modgroup : public pv_xml_element_class<pv_quant_modgroup> {
 public:
  std::string getSchemaType() const override { return "mqm:modification_groupType"; }

  int getNumberOfModFiles() const { return static_cast<int>(modFiles_.size()); }
  // An index out of range gives an empty string, which looks the same as a stored empty name;
  // compare with getNumberOfModFiles to tell them apart.
  std::string getModFile(int index) const { return index >= 0 && index < getNumberOfModFiles() ? modFiles_[index] : std::string(); }
  // The index of the first entry equal to `name` ignoring case; -1.
  int findModFile(const char* name) const;
  // Duplicates are accepted and null becomes an empty entry, so the count grows by one on each
  // call.
  void appendModFile(const char* name) { modFiles_.push_back(name == nullptr ? "" : name); }
  // Later entries move down by one: deleting index 1 of three leaves the old entry 2 at index 1,
  // so indexes found earlier must be looked up again.
  bool deleteModFile(int index);
  void clearModFiles() { modFiles_.clear(); }
  std::string getModFileSchemaType() const { return "mqm:mod_fileType"; }
  PV_XML_LIST_ACCESSORS(Unmodified, Unmodified, pv_quant_unmodified, unmodified_, "mqm:unmodifiedType")
  PV_XML_LIST_ACCESSORS(LocalDefinition, LocalDefinitions, pv_quant_localdef, localDefinitions_, "mqm:local_definitionType")
  PV_XML_TEXT_ACCESSORS(Name, name_, "xs:string")
  PV_XML_TEXT_ACCESSORS(Mode, mode_, "mqm:modeType")

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.textList("mod_file", self.modFiles_);
    v.list("unmodified", self.unmodified_);
    v.list("local_definition", self.localDefinitions_);
    v.attribute("name", self.name_);
    v.attribute("mode", self.mode_);
  }

  std::vector<std::string> modFiles_;
  pv_xml_owned_list<pv_quant_unmodified> unmodified_;
  pv_xml_owned_list<pv_quant_localdef> localDefinitions_;
  pv_xml_value<std::string> name_;
  pv_xml_value<std::string> mode_;
};

}  // namespace halvorn
