/*
 * Holds the description of one schema type as plain values that pv_xml_schema can fill directly as
 * a friend and others read through getters. Elements, attributes and enumeration values are each
 * spread over parallel vectors, so one index selects all the facts of one entry. Callers get an
 * index by counting up to the group's size or from findElement and findAttribute, then pass it to
 * the getters of that same group.
 */
#pragma once

#include <string>
#include <vector>

namespace halvorn {

// How an attribute is declared: "required" or without a use is required, anything else optional.
enum PV_XML_ATTRIBUTE_USE { PV_XML_ATTRIBUTE_USE_REQUIRED = 0, PV_XML_ATTRIBUTE_USE_OPTIONAL = 1 };

// One named type of a loaded schema (pv_xml_schema): its kind, restriction facets, element
// declarations (names always with the schema's prefix) and attribute declarations. The
// parallel vectors of one group always have the same length; indexes must be in range.
class pv_xml_typeinfo {
 public:
  pv_xml_typeinfo() = default;
  pv_xml_typeinfo(const pv_xml_typeinfo&) = default;
  pv_xml_typeinfo& operator=(const pv_xml_typeinfo&) = default;
  virtual ~pv_xml_typeinfo() = default;

  // Replaces every field with the other's; null or the object itself leaves this one unchanged.
  void copyFrom(const pv_xml_typeinfo* other);
  // Assigns a freshly constructed object, so a new field is reset too as long as it has an
  // initializer or a default constructor.
  void defaultValues();

  std::string getTypeName() const { return typeName_; }
  std::string getBaseType() const { return baseType_; }
  std::string getTypeAnnotation() const { return annotation_; }
  bool isComplexSequence() const { return complexSequence_; }
  bool isComplexChoice() const { return complexChoice_; }
  bool isExtensionType() const { return extensionType_; }
  bool isRestrictionType() const { return restrictionType_; }
  // Ask the matching "has" method before using a limit: an unset one reads as 0, which can't be
  // told from a declared limit of 0.
  bool hasMinInclusive() const { return hasMinInclusive_; }
  double getMinInclusive() const { return minInclusive_; }
  bool hasMaxInclusive() const { return hasMaxInclusive_; }
  double getMaxInclusive() const { return maxInclusive_; }
  bool hasMinLength() const { return hasMinLength_; }
  int getMinLength() const { return minLength_; }
  bool hasMaxLength() const { return hasMaxLength_; }
  int getMaxLength() const { return maxLength_; }

  int getNumberOfEnumerations() const { return static_cast<int>(enumValues_.size()); }
  // The indexed getters use the vector's unchecked operator[], so an index outside 0 to count - 1
  // is undefined behaviour.
  std::string getEnumerationValue(int index) const { return enumValues_[index]; }
  std::string getEnumerationAnnotation(int index) const { return enumAnnotations_[index]; }

  int getNumberOfElements() const { return static_cast<int>(elementNames_.size()); }
  std::string getElementName(int index) const { return elementNames_[index]; }
  std::string getElementType(int index) const { return elementTypes_[index]; }
  std::string getElementAnnotation(int index) const { return elementAnnotations_[index]; }
  int getElementMinOccurs(int index) const { return elementMinOccurs_[index]; }
  int getElementMaxOccurs(int index) const { return elementMaxOccurs_[index]; }
  // Gives -1 when the name is not declared; test for that before passing the result to a getter.
  // The name must carry the schema's prefix, as the stored ones do.
  int findElement(const char* name) const;

  int getNumberOfAttributes() const { return static_cast<int>(attributeNames_.size()); }
  std::string getAttributeName(int index) const { return attributeNames_[index]; }
  std::string getAttributeType(int index) const { return attributeTypes_[index]; }
  std::string getAttributeAnnotation(int index) const { return attributeAnnotations_[index]; }
  PV_XML_ATTRIBUTE_USE getAttributeUse(int index) const { return attributeUse_[index]; }
  // Tells a declared empty default from no default, which the returned string alone could not
  // show.
  bool hasAttributeDefault(int index) const { return attributeHasDefault_[index]; }
  std::string getAttributeDefault(int index) const { return attributeDefaults_[index]; }
  int findAttribute(const char* name) const;

 private:
  // There are no setters for single fields, so the schema writes the members below directly and
  // has to keep the vectors of each group in step.
  friend class pv_xml_schema;

  std::string typeName_;
  bool complexSequence_ = false;
  bool complexChoice_ = false;
  bool extensionType_ = false;
  bool restrictionType_ = false;
  std::string baseType_;
  std::string annotation_;
  bool hasMinInclusive_ = false;
  double minInclusive_ = 0.0;
  bool hasMaxInclusive_ = false;
  double maxInclusive_ = 0.0;
  bool hasMinLength_ = false;
  int minLength_ = 0;
  bool hasMaxLength_ = false;
  int maxLength_ = 0;
  // Enumeration group: the count comes from enumValues_, so each value needs an entry in
  // enumAnnotations_, even an empty one.
  std::vector<std::string> enumValues_;
  std::vector<std::string> enumAnnotations_;
  // Element group, counted by elementNames_: a new declaration must be added to all five vectors
  // at the same position.
  std::vector<std::string> elementNames_;
  std::vector<std::string> elementTypes_;
  std::vector<std::string> elementAnnotations_;
  std::vector<int> elementMinOccurs_;
  std::vector<int> elementMaxOccurs_;
  // Attribute group, counted by attributeNames_: all six vectors grow together, so an attribute
  // without a default still takes a place in attributeDefaults_.
  std::vector<std::string> attributeNames_;
  std::vector<std::string> attributeTypes_;
  std::vector<std::string> attributeAnnotations_;
  std::vector<PV_XML_ATTRIBUTE_USE> attributeUse_;
  std::vector<bool> attributeHasDefault_;
  std::vector<std::string> attributeDefaults_;
};

}  // namespace halvorn
