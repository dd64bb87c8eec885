/*
 * Loads the named types of a schema file into a list of type descriptions and checks values and
 * elements against them. read_file fills the list and sets the prefix that withPrefix puts before
 * names, so that lookups by "umod:..." or "mqm:..." succeed. The shallow check looks at one
 * element, while the deep check also descends into attribute values, child elements and base
 * types. Checks return "" for a pass, and a type name that is not in the list passes too, so a
 * schema must be loaded for custom types to have any effect.
 */
#include "xml/pv_xml_schema.h"

#include <map>

#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_ivalidatable.h"
#include "xml/pv_xml_text.h"

namespace halvorn {
namespace {

const char* const kDefaultFileName = "schema_1.xsd";
// Indexed by prefixIndex_, which read_file derives from the target namespace: 0 for
// "quantitation", 1 for "unimod", 2 for neither.
const char* const kPrefixes[] = {"mqm:", "umod:", ""};
// Longest chain of base types followed by a deep check; a longer chain is a cycle.
const int kMaxBaseDepth = 64;

// An empty prefix matches every text, which is why withPrefix adds nothing at index 2.
bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Characters of a UTF-8 text.
std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9, A9 & C0
    // gives 80, so the count is 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

pv_xml_schema::pv_xml_schema() : fileName_(kDefaultFileName) {}

// The error base starts fresh: the copy takes over file name, prefix and types, not the errors of
// the other schema.
pv_xml_schema::pv_xml_schema(const pv_xml_schema& other) : pv_errors() {
  fileName_ = kDefaultFileName;
  copyFrom(&other);
}

pv_xml_schema& pv_xml_schema::operator=(const pv_xml_schema& other) {
  copyFrom(&other);
  return *this;
}

pv_xml_schema::~pv_xml_schema() { clearTypes(); }

void pv_xml_schema::copyFrom(const pv_xml_schema* other) {
  // Without the self test, clearTypes would delete the very types that are about to be copied.
  if (other == nullptr || other == this) return;
  clearTypes();
  fileName_ = other->fileName_;
  prefixIndex_ = other->prefixIndex_;
  for (const pv_xml_typeinfo* type : other->types_) types_.push_back(new pv_xml_typeinfo(*type));
}

void pv_xml_schema::defaultValues() {
  clearTypes();
  fileName_ = kDefaultFileName;
  prefixIndex_ = 2;
}

// The list owns its types through raw pointers. Pointers handed out by the getTypeInfo methods
// dangle after this runs, that is after a load, an assignment from another schema or
// defaultValues.
void pv_xml_schema::clearTypes() {
  for (pv_xml_typeinfo* type : types_) delete type;
  types_.clear();
}

// Null is stored as an empty name, which read_file replaces by the default file name.
void pv_xml_schema::setFileName(const char* fileName) { fileName_ = fileName == nullptr ? "" : fileName; }

std::string pv_xml_schema::getFileName() const { return fileName_; }

std::string pv_xml_schema::prefix() const { return kPrefixes[prefixIndex_]; }

// Can be applied twice without harm: with "umod:" loaded, "elem_ref_t" becomes "umod:elem_ref_t",
// and that stays as it is.
std::string pv_xml_schema::withPrefix(const std::string& name) const {
  const std::string p = prefix();
  return startsWith(name, p.c_str()) ? name : p + name;
}

// ---- loading ----

void pv_xml_schema::read_file() {
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  // The old types go before the file is opened, so a failed load does not bring them back; a
  // failure half way leaves the types read up to then.
  clearTypes();
  pv_xml_dom_helper helper(&errs_);
  auto fail = [this] { errs_.setError(5632, fileName_.c_str()); };
  if (!helper.parseFileNoLocation(fileName_.c_str())) return fail();
  const pv_xml_element root = helper.getRootElement();
  if (root.isNull()) return fail();

  const std::string space = helper.getFieldString(root, "targetNamespace", true, "");
  // Has to be settled before the first type is read, because readType and readElements build their
  // names with this prefix.
  prefixIndex_ = space.find("quantitation") != std::string::npos ? 0
                 : space.find("unimod") != std::string::npos     ? 1
                                                                 : 2;
  if (prefixIndex_ == 2) return fail();
  // An empty name asks for the children of every name.
  if (helper.countChildElements(root, "") <= 0 || !helper.isValid()) return fail();

  const pv_xml_child_cursor children = helper.getChildren(root, "");
  for (int i = children.first(); !children.atEnd(i); children.next(i)) {
    if (!helper.isValid()) return fail();
    const pv_xml_element child = children.item(i);
    const std::string tag = helper.getTagName(child);
    if (tag != "xs:complexType" && tag != "xs:simpleType") continue;
    auto* type = new pv_xml_typeinfo;
    // A complex type starts out as a sequence, so one that has nothing but attributes still gets
    // its required attributes checked. readTypeChild clears the flag when it meets a choice, an
    // extension or a restriction.
    type->complexSequence_ = tag == "xs:complexType";
    readType(helper, child, *type);
    types_.push_back(type);
  }
}

bool pv_xml_schema::readType(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_typeinfo& type) {
  type.typeName_ = withPrefix(helper.getFieldString(element, "name", true, ""));
  const pv_xml_child_cursor children = helper.getChildren(element, "");
  for (int i = children.first(); !children.atEnd(i); children.next(i)) {
    readTypeChild(helper, children.item(i), type);
  }
  return helper.isValid();
}

void pv_xml_schema::readTypeChild(pv_xml_dom_helper& helper, pv_xml_element child, pv_xml_typeinfo& type) {
  const std::string tag = helper.getTagName(child);
  if (tag == "xs:annotation") {
    type.annotation_ = helper.getText(helper.getChildElement(child, "xs:documentation", 0));
  } else if (tag == "xs:sequence") {
    type.complexSequence_ = true;
    readElements(helper, child, type);
  } else if (tag == "xs:choice") {
    type.complexChoice_ = true;
    // The two flags exclude each other here: checkElementShallow goes on to the occurrence counts
    // for a sequence, while a choice must end before them.
    type.complexSequence_ = false;
    readElements(helper, child, type);
  } else if (tag == "xs:complexContent" || tag == "xs:simpleContent") {
    // With neither flag set, the shallow check passes an extension without looking inside. The
    // deep check looks at its attribute values and then moves on to the base type.
    type.complexSequence_ = false;
    type.extensionType_ = true;
    const pv_xml_element extension = helper.getChildElement(child, "xs:extension", 0);
    if (extension.isNull()) return;
    // Kept as written, without withPrefix. The deep check therefore follows a base such as
    // "umod:base_t" and stops at one such as "xs:string".
    type.baseType_ = helper.getFieldString(extension, "base", true, "");
    const pv_xml_child_cursor attributes = helper.getChildren(extension, "xs:attribute");
    for (int i = attributes.first(); !attributes.atEnd(i); attributes.next(i)) {
      readAttribute(helper, attributes.item(i), type);
    }
  } else if (tag == "xs:restriction") {
    readRestriction(helper, child, type);
  } else if (tag == "xs:attribute") {
    readAttribute(helper, child, type);
  }
}

void pv_xml_schema::readRestriction(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_typeinfo& type) {
  type.complexSequence_ = false;
  type.restrictionType_ = true;
  type.baseType_ = helper.getFieldString(element, "base", true, "");
  auto facet = [&](const char* name) { return helper.getChildElement(element, name, 0); };
  // Each limit has a flag beside its value, since 0 is a valid limit and cannot stand for "none".
  if (helper.countChildElements(element, "xs:minInclusive") > 0) {
    type.hasMinInclusive_ = true;
    type.minInclusive_ = helper.getFieldDouble(facet("xs:minInclusive"), "value", true, 0.0);
  }
  if (helper.countChildElements(element, "xs:maxInclusive") > 0) {
    type.hasMaxInclusive_ = true;
    type.maxInclusive_ = helper.getFieldDouble(facet("xs:maxInclusive"), "value", true, 0.0);
  }
  if (helper.countChildElements(element, "xs:minLength") > 0) {
    type.hasMinLength_ = true;
    type.minLength_ = helper.getFieldInt(facet("xs:minLength"), "value", true, 0);
  }
  if (helper.countChildElements(element, "xs:maxLength") > 0) {
    type.hasMaxLength_ = true;
    type.maxLength_ = helper.getFieldInt(facet("xs:maxLength"), "value", true, 0);
  }
  const pv_xml_child_cursor values = helper.getChildren(element, "xs:enumeration");
  for (int i = values.first(); !values.atEnd(i); values.next(i)) {
    const pv_xml_element value = values.item(i);
    type.enumValues_.push_back(helper.getFieldString(value, "value", true, ""));
    std::string annotation;
    if (helper.countChildElements(value, "xs:annotation") > 0) {
      annotation = helper.getFieldString(helper.getChildElement(value, "xs:annotation", 0), "xs:documentation",
                                         false, "");
    }
    // Pushed for values without an annotation too, as an empty text, so that index i means the
    // same value in both lists.
    type.enumAnnotations_.push_back(annotation);
  }
}

std::string pv_xml_schema::readAnnotation(pv_xml_dom_helper& helper, pv_xml_element element) {
  // The counts come first, so an element without documentation gives "" and no child is asked for
  // that is not there.
  if (helper.countChildElements(element, "xs:annotation") <= 0) return std::string();
  const pv_xml_element annotation = helper.getChildElement(element, "xs:annotation", 0);
  if (helper.countChildElements(annotation, "xs:documentation") <= 0) return std::string();
  return helper.getText(helper.getChildElement(annotation, "xs:documentation", 0));
}

void pv_xml_schema::readElements(pv_xml_dom_helper& helper, pv_xml_element group, pv_xml_typeinfo& type) {
  const pv_xml_child_cursor elements = helper.getChildren(group, "xs:element");
  for (int i = elements.first(); !elements.atEnd(i); elements.next(i)) {
    const pv_xml_element element = elements.item(i);
    // The element lists run in parallel and get one entry per turn; a skipped push would shift the
    // later elements against their types and limits. Names get the prefix, types stay as the file
    // has them.
    type.elementNames_.push_back(withPrefix(helper.getFieldString(element, "name", true, "")));
    type.elementTypes_.push_back(helper.getFieldString(element, "type", true, ""));
    // An absent minOccurs or maxOccurs means 1, as XML Schema defines it.
    type.elementMinOccurs_.push_back(
        helper.hasField(element, "minOccurs") ? helper.getFieldInt(element, "minOccurs", true, 0) : 1);
    int maxOccurs = 1;
    // Must be tested before the int read, for which "unbounded" is no number. The -1 is what
    // checkElementShallow takes for "no upper limit".
    if (helper.getFieldString(element, "maxOccurs", false, "") == "unbounded") {
      maxOccurs = -1;
    } else if (helper.hasField(element, "maxOccurs")) {
      maxOccurs = helper.getFieldInt(element, "maxOccurs", true, 0);
    }
    type.elementMaxOccurs_.push_back(maxOccurs);
    type.elementAnnotations_.push_back(readAnnotation(helper, element));
  }
}

void pv_xml_schema::readAttribute(pv_xml_dom_helper& helper, pv_xml_element element, pv_xml_typeinfo& type) {
  // As with the elements, the attribute lists are parallel and must grow together, one entry per
  // call.
  type.attributeNames_.push_back(helper.getFieldString(element, "name", true, ""));
  type.attributeTypes_.push_back(helper.getFieldString(element, "type", true, ""));
  const bool required =
      !helper.hasField(element, "use") || helper.getFieldString(element, "use", false, "") == "required";
  type.attributeUse_.push_back(required ? PV_XML_ATTRIBUTE_USE_REQUIRED : PV_XML_ATTRIBUTE_USE_OPTIONAL);
  // The flag tells a default of "" from no default, as both store an empty text.
  const bool hasDefault = helper.hasField(element, "default");
  type.attributeHasDefault_.push_back(hasDefault);
  type.attributeDefaults_.push_back(hasDefault ? helper.getFieldString(element, "default", false, "") : "");
  type.attributeAnnotations_.push_back(readAnnotation(helper, element));
}

// ---- lookups ----

int pv_xml_schema::getNumberOfTypes() const { return static_cast<int>(types_.size()); }

// The index is not checked here or in getTypeInfoByNumber: callers must stay within 0 and
// getNumberOfTypes() - 1.
std::string pv_xml_schema::getTypeName(int index) const { return types_[index]->getTypeName(); }

const pv_xml_typeinfo* pv_xml_schema::getTypeInfoByNumber(int index) const { return types_[index]; }

const pv_xml_typeinfo* pv_xml_schema::getTypeInfoByName(const char* name) const {
  if (name == nullptr) return nullptr;
  // Compares the full prefixed name with case; of two types with the same name, the first in file
  // order wins.
  for (const pv_xml_typeinfo* type : types_) {
    if (type->typeName_ == name) return type;
  }
  return nullptr;
}

// Accepts both prefixes whichever one was loaded. Names like "xs:double" and the empty base type
// of a plain type are not custom, which is what ends the walk along base types.
bool pv_xml_schema::isCustomType(const char* name) const {
  if (name == nullptr) return false;
  const std::string text(name);
  return text.size() > 4 && (startsWith(text, "mqm:") || startsWith(text, "umod:"));
}

// Gives null for a type that is built in, unknown or no restriction. The validateSimple methods
// take null as "nothing to check" and pass the value.
const pv_xml_typeinfo* pv_xml_schema::knownRestriction(const char* typeName) const {
  if (!isCustomType(typeName)) return nullptr;
  const pv_xml_typeinfo* type = getTypeInfoByName(typeName);
  return type != nullptr && type->isRestrictionType() ? type : nullptr;
}

// ---- simple checks ----

std::string pv_xml_schema::checkRange(double value, const pv_xml_typeinfo* type) const {
  // Both limits belong to the range: with 0 and 100, the value 100 passes and 100.5 does not.
  if (type->hasMinInclusive() && value < type->getMinInclusive()) {
    return "Numerical value is less than minInclusive-limit";
  }
  if (type->hasMaxInclusive() && value > type->getMaxInclusive()) {
    return "Numerical value is more than maxInclusive-limit";
  }
  return std::string();
}

std::string pv_xml_schema::validateSimpleInteger(int value, const char* typeName) const {
  const pv_xml_typeinfo* type = knownRestriction(typeName);
  if (type == nullptr) return std::string();
  return checkRange(static_cast<double>(value), type);
}

std::string pv_xml_schema::validateSimpleDouble(double value, const char* typeName) const {
  const pv_xml_typeinfo* type = knownRestriction(typeName);
  if (type == nullptr) return std::string();
  return checkRange(value, type);
}

std::string pv_xml_schema::validateSimpleBool(bool, const char*) const { return std::string(); }

std::string pv_xml_schema::validateSimpleString(const char* value, const char* typeName) const {
  const std::string text = value == nullptr ? "" : value;
  const std::string type = typeName == nullptr ? "" : typeName;
  int32_t integer = 0;
  double number = 0.0;
  // The built-in types are handled before knownRestriction, which gives null for them and would
  // let any text pass.
  if (type == "xs:integer") return pv_xml_text::scanInt(text, integer) ? "" : "Value is not integer";
  if (type == "xs:double") return pv_xml_text::scanDouble(text, number) ? "" : "Value is not numeric";
  const pv_xml_typeinfo* info = knownRestriction(typeName);
  if (info == nullptr) return std::string();

  const std::string base = info->getBaseType();
  if (base == "xs:integer" && !pv_xml_text::scanInt(text, integer)) return "Value is not integer";
  if (base == "xs:double" && !pv_xml_text::scanDouble(text, number)) return "Value is not numeric";
  // A range needs a number whatever the base type is, so the text is scanned here even when
  // neither base test above applied.
  if (info->hasMinInclusive() || info->hasMaxInclusive()) {
    if (!pv_xml_text::scanDouble(text, number)) return "Value is not numeric";
    const std::string range = checkRange(number, info);
    if (!range.empty()) return range;
  }
  // Lengths count characters, not bytes, so "é" fits a maxLength of 1.
  const std::size_t length = characterCount(text);
  if (info->hasMinLength() && length < static_cast<std::size_t>(info->getMinLength())) {
    return "String is shorter than minLength-limit";
  }
  // A negative maxLength sets no limit.
  if (info->hasMaxLength() && info->getMaxLength() >= 0 &&
      length > static_cast<std::size_t>(info->getMaxLength())) {
    return "String is longer than maxLength-limit";
  }
  // Without listed values any text passes; with them, one must match exactly, case included.
  if (info->getNumberOfEnumerations() == 0) return std::string();
  for (int i = 0; i < info->getNumberOfEnumerations(); ++i) {
    if (info->getEnumerationValue(i) == text) return std::string();
  }
  return "None of the allowed enumeration values matches value '" + text + "'";
}

// Hands the check back to the object with this schema as argument, because the object knows its
// type name and how to write itself. An absent object passes.
std::string pv_xml_schema::validateComplexObject(const pv_xml_IValidatable* object, bool deep) const {
  if (object == nullptr) return std::string();
  return deep ? object->validateDeep(this) : object->validateShallow(this);
}

// ---- element checks ----

std::string pv_xml_schema::checkElementShallow(const std::string& typeName, pv_xml_dom_helper& helper,
                                               pv_xml_element element) const {
  // A type outside the two prefixes is judged by the element's text alone; its attributes and
  // children are not looked at.
  if (!isCustomType(typeName.c_str())) {
    return validateSimpleString(helper.getText(element).c_str(), typeName.c_str());
  }
  const pv_xml_typeinfo* type = getTypeInfoByName(typeName.c_str());
  if (type == nullptr) return std::string();
  if (type->isRestrictionType()) return validateSimpleString(helper.getText(element).c_str(), typeName.c_str());
  if (!type->isComplexChoice() && !type->isComplexSequence()) return std::string();

  const std::vector<std::string> present = helper.getAttributeNames(element);
  for (int i = 0; i < type->getNumberOfAttributes(); ++i) {
    if (type->getAttributeUse(i) != PV_XML_ATTRIBUTE_USE_REQUIRED) continue;
    bool found = false;
    for (const std::string& name : present) found = found || name == type->getAttributeName(i);
    if (!found) return "Required attribute '" + type->getAttributeName(i) + "' is missing";
  }
  if (type->isComplexChoice()) {
    // Counts children of every name, so a choice passes with exactly one child element.
    const int children = helper.countChildElements(element, "");
    if (children > 1) return "More than one mutually exclusive children element is specified";
    if (children < 1) return "At least one mutually exclusive children element should be specified";
  }
  if (!type->isComplexSequence()) return std::string();

  std::map<std::string, int> occurrences;
  const pv_xml_child_cursor children = helper.getChildren(element, "");
  for (int i = children.first(); !children.atEnd(i); children.next(i)) {
    // Tags and declared names both go through withPrefix, so with "umod:" loaded, "elem" and
    // "umod:elem" add to the same count.
    ++occurrences[withPrefix(helper.getTagName(children.item(i)))];
  }
  // Walks the declared elements, not the children found, so a missing one is noticed with a count
  // of 0, and a child the type does not declare is not reported.
  for (int i = 0; i < type->getNumberOfElements(); ++i) {
    const std::string name = withPrefix(type->getElementName(i));
    const int count = occurrences.count(name) != 0 ? occurrences[name] : 0;
    if (count < type->getElementMinOccurs(i)) {
      return "Element '" + name + "' is used less times than specified in minOccurs-property";
    }
    if (type->getElementMaxOccurs(i) != -1 && count > type->getElementMaxOccurs(i)) {
      return "Element '" + name + "' is used more times than specified in maxOccurs-property";
    }
  }
  return std::string();
}

// Checks one element against a type and then, in the same loop, against each base type in turn;
// children are checked by recursion. The recursion ends with the element tree, while the loop
// needs its depth limit because base types could name each other in a circle.
std::string pv_xml_schema::checkElementDeep(const std::string& typeName, pv_xml_dom_helper& helper,
                                            pv_xml_element element) const {
  std::string current = typeName;
  for (int depth = 0; depth < kMaxBaseDepth; ++depth) {
    const std::string shallow = checkElementShallow(current, helper, element);
    if (!shallow.empty()) return shallow;
    if (!isCustomType(current.c_str())) return std::string();
    const pv_xml_typeinfo* type = getTypeInfoByName(current.c_str());
    // A restriction ends here: the shallow check has already tested the element's text against its
    // base, limits and enumeration.
    if (type == nullptr || type->isRestrictionType()) return std::string();

    for (const std::string& name : helper.getAttributeNames(element)) {
      const int declared = type->findAttribute(name.c_str());
      // An undeclared name has to be skipped, not reported: the same element is also checked
      // against its base types, which do not know what the extension added.
      if (declared < 0) continue;
      const std::string value = helper.getFieldString(element, name.c_str(), false, "");
      const std::string problem = validateSimpleString(value.c_str(), type->getAttributeType(declared).c_str());
      if (!problem.empty()) return "Attribute '" + name + "' -> " + problem;
    }
    const pv_xml_child_cursor children = helper.getChildren(element, "");
    for (int i = children.first(); !children.atEnd(i); children.next(i)) {
      const pv_xml_element child = children.item(i);
      const std::string name = withPrefix(helper.getTagName(child));
      const int declared = type->findElement(name.c_str());
      if (declared < 0) continue;
      const std::string problem = checkElementDeep(type->getElementType(declared), helper, child);
      // Each level puts its own name in front, so the text reads as a path: "Element 'umod:a' ->
      // Attribute 'mass' -> Value is not numeric".
      if (!problem.empty()) return "Element '" + name + "' -> " + problem;
    }
    // An extension is checked against its base too.
    if (!isCustomType(type->getBaseType().c_str())) return std::string();
    current = type->getBaseType();
  }
  return std::string();
}

}  // namespace halvorn
