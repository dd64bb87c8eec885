#pragma once

#include <cstdint>
#include <string>

#include "pv_xml_element.h"
#include "pv_xml_ivalidatable.h"
#include "pv_xml_value.h"

namespace halvorn {

class pv_xml_dom_helper;
class pv_xml_members;

// One element reference of the Unimod file, a "umod:element" child: the symbol of an element
// (an element's title) and how many atoms of it. Both are attributes.
class pv_umod_elemref : public pv_xml_IValidatable {
 public:
  pv_umod_elemref() = default;
  pv_umod_elemref(const pv_umod_elemref& other) = default;
  pv_umod_elemref& operator=(const pv_umod_elemref& other) = default;
  virtual ~pv_umod_elemref() = default;

  void copyFrom(const pv_umod_elemref* other);
  void defaultValues();

  std::string getSchemaType() const override { return "umod:elem_ref_t"; }
  std::string validateShallow(const pv_xml_schema* schema) const override;
  std::string validateDeep(const pv_xml_schema* schema) const override;

  bool haveSymbol() const { return symbol_.have(); }
  std::string getSymbol() const { return symbol_.get(); }
  void setSymbol(const char* value) { symbol_.set(value == nullptr ? "" : value); }
  void dropSymbol() { symbol_.drop(); }
  std::string getSymbolSchemaType() const { return "xs:string"; }

  bool haveNumber() const { return number_.have(); }
  int getNumber() const { return number_.get(); }
  void setNumber(int value) { number_.set(value); }
  void dropNumber() { number_.drop(); }
  std::string getNumberSchemaType() const { return "xs:integer"; }

  // Element read and write (internal to the library).
  bool readElement(pv_xml_dom_helper& helper, pv_xml_element element);
  bool writeElement(pv_xml_dom_helper& helper, pv_xml_element element) const;

 private:
  friend class pv_xml_members;
  template <class Self, class Visitor>
  static void visitMembers(Self& self, Visitor& v) {
    v.attribute("symbol", self.symbol_);
    v.attribute("number", self.number_);
  }

  pv_xml_value<std::string> symbol_;
  pv_xml_value<int32_t> number_;
};

}  // namespace halvorn
