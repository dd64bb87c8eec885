#pragma once

#include <string>

#include "xml/pv_xml_accessors.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_element_class.h"
#include "xml/pv_xml_number_text.h"
#include "xml/pv_xml_value.h"

namespace halvorn {

class pv_errs;
class pv_xml_dom_helper;
class pv_xml_members;

// One chemical element of the Unimod file, a "umod:elem" entry: its title (the symbol that
// references name), full name and masses. Each mass is kept as the text read or set, which
// is what is written back, and as the number it reads as, which computations use.
class pv_umod_element : public pv_xml_element_class<pv_umod_element> {
 public:
  std::string getSchemaType() const override { return "umod:elem_t"; }

  PV_XML_TEXT_ACCESSORS(Title, title_, "xs:string")
  PV_XML_TEXT_ACCESSORS(FullName, fullName_, "xs:string")

  bool haveAvgeMass() const { return avgeMass_.have(); }
  std::string getAvgeMass() const { return avgeMass_.text(); }
  double getAvgeMassAsNumber() const { return avgeMass_.number(); }
  // False, recording 2053 in `errs` when given, for a text that does not start with a number.
  bool setAvgeMass(const char* text, pv_errs* errs) { return avgeMass_.set(text, "avge_mass", errs); }
  void dropAvgeMass() { avgeMass_.drop(); }
  std::string getAvgeMassSchemaType() const { return "xs:double"; }

  bool haveMonoMass() const { return monoMass_.have(); }
  std::string getMonoMass() const { return monoMass_.text(); }
  double getMonoMassAsNumber() const { return monoMass_.number(); }
  bool setMonoMass(const char* text, pv_errs* errs) { return monoMass_.set(text, "mono_mass", errs); }
  void dropMonoMass() { monoMass_.drop(); }
  std::string getMonoMassSchemaType() const { return "xs:double"; }

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("title", self.title_);
    v.attribute("full_name", self.fullName_);
    v.attribute("avge_mass", self.avgeMass_);
    v.attribute("mono_mass", self.monoMass_);
  }

  pv_xml_value<std::string> title_;
  pv_xml_value<std::string> fullName_;
  pv_xml_number_text avgeMass_;
  pv_xml_number_text monoMass_;
};

}  // namespace halvorn
