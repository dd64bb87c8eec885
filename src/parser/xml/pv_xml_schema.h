#pragma once

#include <string>
#include <vector>

#include "core/pv_errors.h"
#include "xml/pv_xml_element.h"
#include "xml/pv_xml_typeinfo.h"

namespace halvorn {

class pv_xml_dom_helper;
class pv_xml_IValidatable;

// The named types of one XML schema file (a subset of W3C XML Schema: named complex and
// simple types with sequences, choices, extensions, restrictions and attributes), and the
// checks of simple values and element objects against them. A check gives "" when the
// value passes and the first problem found otherwise; a type the schema does not know
// passes. Load errors go to the schema's own error list.
//
// Type names carry the prefix of the schema's family: "mqm:" when the target namespace
// names the quantitation file, "umod:" when it names the Unimod file.
class pv_xml_schema : public pv_errors {
 public:
  pv_xml_schema();
  pv_xml_schema(const pv_xml_schema& other);
  pv_xml_schema& operator=(const pv_xml_schema& other);
  ~pv_xml_schema() override;

  void copyFrom(const pv_xml_schema* other);
  void defaultValues();
  void setFileName(const char* fileName);
  std::string getFileName() const;
  void read_file();

  int getNumberOfTypes() const;
  std::string getTypeName(int index) const;
  const pv_xml_typeinfo* getTypeInfoByNumber(int index) const;
  const pv_xml_typeinfo* getTypeInfoByName(const char* name) const;
  bool isCustomType(const char* name) const;

  std::string validateSimpleInteger(int value, const char* typeName) const;
  std::string validateSimpleDouble(double value, const char* typeName) const;
  std::string validateSimpleString(const char* value, const char* typeName) const;
  std::string validateSimpleBool(bool value, const char* typeName) const;
  std::string validateComplexObject(const pv_xml_IValidatable* object, bool deep) const;

  // The checks of one element (of a document of `helper`) against a type, used by the
  // element classes' validateShallow and validateDeep.
  std::string checkElementShallow(const std::string& typeName, pv_xml_dom_helper& helper,
                                  pv_xml_element element) const;
  std::string checkElementDeep(const std::string& typeName, pv_xml_dom_helper& helper,
                               pv_xml_element element) const;

 private:
  void clearTypes();
  std::string prefix() const;
  std::string withPrefix(const std::string& name) const;
  std::string checkRange(double value, const pv_xml_typeinfo* type) const;
  const pv_xml_typeinfo* knownRestriction(const char* typeName) const;
  bool readType(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_typeinfo& type);
  void readTypeChild(pv_xml_dom_helper& helper, pv_xml_element child, pv_xml_typeinfo& type);
  void readRestriction(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_typeinfo& type);
  void readElements(pv_xml_dom_helper& helper, pv_xml_element group, pv_xml_typeinfo& type);
  void readAttribute(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_typeinfo& type);
  std::string readAnnotation(pv_xml_dom_helper& helper, pv_xml_element element);

  std::string fileName_;
  int prefixIndex_ = 2;
  std::vector<pv_xml_typeinfo*> types_;
};

}  // namespace halvorn
