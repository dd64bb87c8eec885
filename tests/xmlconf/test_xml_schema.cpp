// Schema loading, simple and element checks, and the element-class pattern on pv_umod_elemref.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pv_errs.h"
#include "xml/pv_umod_elemref.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_schema.h"
#include "xmlconf_support.h"

using halvorn::pv_errs;
using halvorn::pv_umod_elemref;
using halvorn::pv_xml_dom_helper;
using halvorn::pv_xml_element;
using halvorn::pv_xml_schema;
using xmlconf_test::TempFolder;

namespace {

// Tests the schema class from three sides: loading XSD files, judging single values and whole
// elements against the loaded types, and carrying one element class through validation, writing
// and reading. The XSD texts are built in memory, stored in a temporary folder and loaded by
// read_file. Tests on XmlSchemaChecks get a small schema loaded beforehand, while the other two
// create their own schema objects. Validation answers with a message, and an empty string means
// accepted, so the case tables compare exact texts.
std::string schemaText(const std::string& space, const std::string& types) {
  return "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" +
         space + "\">\n" + types + "</xs:schema>\n";
}

// Each type serves particular cases: prob_t the inclusive bounds, position_t the enumeration,
// short_t the length limit, choice_t and seq_t the child counts, elem_ref_t the two required
// attributes of the last test. Types refer to each other with the prefix "umod:", although
// schemaText declares only "xs". The messages expected below quote these names and limits, so a
// change here must be matched there.
const char* const kUnimodTypes =
    "<xs:simpleType name=\"prob_t\"><xs:restriction base=\"xs:double\">"
    "<xs:minInclusive value=\"0\"/><xs:maxInclusive value=\"1\"/></xs:restriction></xs:simpleType>\n"
    "<xs:simpleType name=\"position_t\"><xs:restriction base=\"xs:string\">"
    "<xs:enumeration value=\"Anywhere\"/><xs:enumeration value=\"Any N-term\"/></xs:restriction></xs:simpleType>\n"
    "<xs:simpleType name=\"short_t\"><xs:restriction base=\"xs:integer\">"
    "<xs:maxLength value=\"2\"/></xs:restriction></xs:simpleType>\n"
    "<xs:complexType name=\"attr_t\"><xs:attribute name=\"x\" type=\"xs:string\"/>"
    "<xs:attribute name=\"p\" type=\"umod:prob_t\" use=\"optional\"/></xs:complexType>\n"
    "<xs:complexType name=\"choice_t\"><xs:choice><xs:element name=\"a\" type=\"xs:string\"/>"
    "<xs:element name=\"b\" type=\"xs:string\"/></xs:choice></xs:complexType>\n"
    "<xs:complexType name=\"seq_t\"><xs:sequence>"
    "<xs:element name=\"moverz\" type=\"xs:double\"/>"
    "<xs:element name=\"many\" type=\"umod:attr_t\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence></xs:complexType>\n"
    "<xs:complexType name=\"elem_ref_t\"><xs:attribute name=\"symbol\" type=\"xs:string\" use=\"required\"/>"
    "<xs:attribute name=\"number\" type=\"xs:integer\" use=\"required\"/></xs:complexType>\n";

// GoogleTest builds a new fixture object for every test, so each one loads the schema afresh and
// cannot see changes made by another.
class XmlSchemaChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_.setFileName(
        folder_.write("unimod_2.xsd", schemaText("http://example.org/xmlns/schema/unimod_2", kUnimodTypes)).c_str());
    schema_.read_file();
    // A fatal failure in SetUp keeps the test body from running, so a schema that did not load is
    // reported once here instead of as a row of misleading mismatches.
    ASSERT_TRUE(schema_.isValid()) << schema_.getLastErrorString();
  }

  // The shallow and deep checks of an element parsed from `xml` against `type`.
  std::string check(const std::string& xml, const char* type, bool deep = false) {
    // Declared before the helper that takes its address, so it is destroyed after it.
    pv_errs errs;
    pv_xml_dom_helper helper(&errs);
    // This text matches no expected result, so a case with malformed XML fails visibly instead of
    // passing as "".
    if (!helper.parseBuffer("e.xml", xml.c_str(), static_cast<int>(xml.size()))) return "parse failed";
    const pv_xml_element root = helper.getRootElement();
    return deep ? schema_.checkElementDeep(type, helper, root) : schema_.checkElementShallow(type, helper, root);
  }

  // Declared before schema_, so the folder object is destroyed after the schema that was loaded
  // from it.
  TempFolder folder_;
  pv_xml_schema schema_;
};

}  // namespace

TEST(XmlSchema, TypeNamesTakeThePrefixOfTheNamespace) {
  TempFolder folder;
  pv_xml_schema schema;
  schema.setFileName(folder
                         .write("quantitation_1.xsd",
                                schemaText("http://example.org/xmlns/schema/quantitation_1",
                                           "<xs:complexType name=\"averageType\"><xs:sequence/>"
                                           "<xs:attribute name=\"v\" type=\"xs:string\" default=\"q\"/>"
                                           "</xs:complexType>\n"))
                         .c_str());
  schema.read_file();
  EXPECT_TRUE(schema.isValid()) << schema.getLastErrorString();
  ASSERT_EQ(schema.getNumberOfTypes(), 1);
  const halvorn::pv_xml_typeinfo* type = schema.getTypeInfoByName("mqm:averageType");
  // Fatal, because the pointer is dereferenced below.
  ASSERT_NE(type, nullptr);
  // Lookup needs the prefixed name; the bare name from the XSD finds nothing.
  EXPECT_EQ(schema.getTypeInfoByName("averageType"), nullptr);
  EXPECT_TRUE(type->hasAttributeDefault(0));
  EXPECT_EQ(type->getAttributeDefault(0), "q");
  // The attribute has a default but no "use", and it is still expected to count as required. The
  // same rule makes "x" of attr_t required in the element cases.
  EXPECT_EQ(type->getAttributeUse(0), halvorn::PV_XML_ATTRIBUTE_USE_REQUIRED);

  pv_xml_schema copy(schema);
  EXPECT_NE(copy.getTypeInfoByName("mqm:averageType"), nullptr);
  EXPECT_EQ(copy.getLastError(), 0);

  // The namespace "urn:other" leads to no prefix, so loading ends with error 5632 and the simple
  // type "t" in the file is not kept.
  pv_xml_schema other;
  other.setFileName(folder.write("other.xsd", schemaText("urn:other", "<xs:simpleType name=\"t\"/>")).c_str());
  other.read_file();
  EXPECT_EQ(other.getLastError(), 5632);
  EXPECT_EQ(other.getErrorHandler()->getErrorSeverity(-1), 2);
  EXPECT_EQ(other.getNumberOfTypes(), 0);

  pv_xml_schema missing;
  missing.setFileName(folder.file("none.xsd").c_str());
  missing.read_file();
  EXPECT_EQ(missing.getLastError(), 5632);
  // The list begins with 2049 and ends with 5632, the same last code as for the unaccepted
  // namespace above. Only the earlier entry tells the two failures apart.
  EXPECT_EQ(missing.getErrorHandler()->getErrorNumber(1), 2049);
}

TEST(XmlSchema, CustomTypesBeginWithAPrefixAndSomethingAfterIt) {
  // No file is loaded, so the answer can depend only on the name itself.
  const pv_xml_schema schema;
  const struct {
    const char* name;
    bool custom;
  } cases[] = {{"mqm:", false}, {"umod", false}, {"umod:", true}, {"mqm:x", true}, {"xs:string", false}};
  for (const auto& c : cases) EXPECT_EQ(schema.isCustomType(c.name), c.custom) << c.name;
}

// The bounds belong to the range: 0 and 1 pass as prob_t, 1.0000001 does not. An integer needs
// only a leading number, so "12abc" passes and "abc" fails. Enumeration values are compared with
// case, and a type the schema does not know accepts the value.
TEST_F(XmlSchemaChecks, SimpleValues) {
  const struct {
    const char* value;
    const char* type;
    const char* expected;
  } cases[] = {
      {"12abc", "xs:integer", ""},
      {"abc", "xs:integer", "Value is not integer"},
      {"abc", "xs:double", "Value is not numeric"},
      {"1", "umod:prob_t", ""},
      {"0", "umod:prob_t", ""},
      {"1.0000001", "umod:prob_t", "Numerical value is more than maxInclusive-limit"},
      {"-0.5", "umod:prob_t", "Numerical value is less than minInclusive-limit"},
      {"high", "umod:prob_t", "Value is not numeric"},
      {"Any N-term", "umod:position_t", ""},
      {"anywhere", "umod:position_t", "None of the allowed enumeration values matches value 'anywhere'"},
      {"12345", "umod:short_t", "String is longer than maxLength-limit"},
      {"whatever", "umod:unknown_t", ""},
      {"whatever", "xs:string", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(schema_.validateSimpleString(c.value, c.type), c.expected) << c.value << " as " << c.type;
  }
  // 12345 has five digits against a maxLength of 2, yet it passes here, while the string "12345"
  // is refused above: the length limit acts on the string check, not on the integer one.
  EXPECT_EQ(schema_.validateSimpleInteger(12345, "umod:short_t"), "");
  EXPECT_EQ(schema_.validateSimpleInteger(2, "umod:prob_t"), "Numerical value is more than maxInclusive-limit");
  EXPECT_EQ(schema_.validateSimpleDouble(0.5, "umod:prob_t"), "");
  EXPECT_EQ(schema_.validateSimpleBool(true, "umod:prob_t"), "");
}

// Children match with or without the prefix: moverz and umod:moverz count together as two, above
// the default maximum of one. A shallow check ignores the contents, so an empty moverz passes
// although its type is xs:double. A deep check descends and puts the path before the message:
// p="2" exceeds the limit of 1 and is reported through 'umod:many' and then 'p'.
TEST_F(XmlSchemaChecks, Elements) {
  const struct {
    const char* xml;
    const char* type;
    bool deep;
    const char* expected;
  } cases[] = {
      {"<e/>", "umod:attr_t", false, "Required attribute 'x' is missing"},
      {"<e x=\"1\"/>", "umod:attr_t", false, ""},
      {"<e><a/><b/></e>", "umod:choice_t", false, "More than one mutually exclusive children element is specified"},
      {"<e/>", "umod:choice_t", false, "At least one mutually exclusive children element should be specified"},
      {"<e><b/></e>", "umod:choice_t", false, ""},
      {"<e><moverz/><many/><many/><many/><many/></e>", "umod:seq_t", false, ""},
      {"<e/>", "umod:seq_t", false, "Element 'umod:moverz' is used less times than specified in minOccurs-property"},
      {"<e><moverz/><umod:moverz/></e>", "umod:seq_t", false,
       "Element 'umod:moverz' is used more times than specified in maxOccurs-property"},
      {"<e><x/></e>", "umod:nothing_t", true, ""},
      {"<e><moverz>1</moverz><many x=\"a\" p=\"2\"/></e>", "umod:seq_t", true,
       "Element 'umod:many' -> Attribute 'p' -> Numerical value is more than maxInclusive-limit"},
      {"<e><moverz>heavy</moverz></e>", "umod:seq_t", true, "Element 'umod:moverz' -> Value is not numeric"},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.xml, c.type, c.deep), c.expected) << c.xml << " as " << c.type;
  EXPECT_EQ(schema_.validateComplexObject(nullptr, true), "");
}

TEST_F(XmlSchemaChecks, ElementReferenceFollowsTheElementPattern) {
  pv_umod_elemref ref;
  ref.setNumber(5);
  EXPECT_TRUE(ref.haveNumber());
  EXPECT_EQ(ref.getNumber(), 5);
  EXPECT_EQ(schema_.validateComplexObject(&ref, false), "Required attribute 'symbol' is missing");
  // Dropping clears the presence flag and also sets the value back to 0, so the old 5 cannot be
  // read afterwards.
  ref.dropNumber();
  EXPECT_FALSE(ref.haveNumber());
  EXPECT_EQ(ref.getNumber(), 0);

  ref.setSymbol("C");
  EXPECT_EQ(ref.validateShallow(&schema_), "Required attribute 'number' is missing");
  EXPECT_EQ(ref.validateDeep(&schema_), "Required attribute 'number' is missing");
  ref.setNumber(6);
  EXPECT_EQ(schema_.validateComplexObject(&ref, true), "");

  // Written: the present members only (the XML library lists attributes by name).
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const pv_xml_element root = helper.createDocumentNoNamespace("r", "");
  const pv_xml_element both = helper.appendChildElement(root, "umod:element");
  ASSERT_TRUE(ref.writeElement(helper, both));
  EXPECT_EQ(helper.getAttributeNames(both), (std::vector<std::string>{"number", "symbol"}));
  std::string text;
  ASSERT_EQ(helper.saveBuffer(text), "");
  EXPECT_NE(text.find("<umod:element number=\"6\" symbol=\"C\"/>"), std::string::npos) << text;

  // The counterpart with one member set: symbol must be absent from the output, not written as an
  // empty attribute.
  pv_umod_elemref onlyNumber;
  onlyNumber.setNumber(2);
  const pv_xml_element one = helper.appendChildElement(root, "umod:element");
  ASSERT_TRUE(onlyNumber.writeElement(helper, one));
  EXPECT_EQ(helper.getAttributeNames(one), std::vector<std::string>{"number"});

  // Reading resets both members first.
  pv_xml_dom_helper reader(&errs);
  const std::string xml = "<umod:element symbol=\"N\"/>";
  ASSERT_TRUE(reader.parseBuffer("e.xml", xml.c_str(), static_cast<int>(xml.size())));
  // The copy starts with symbol "C" and number 6, so a number left over from before the read would
  // show. Reading succeeds although the required number is absent; that rule is enforced by the
  // validate calls. The last check shows that ref keeps its 6 while the copy changes.
  pv_umod_elemref read(ref);
  ASSERT_TRUE(read.readElement(reader, reader.getRootElement()));
  EXPECT_EQ(read.getSymbol(), "N");
  EXPECT_FALSE(read.haveNumber());
  EXPECT_EQ(read.getNumber(), 0);
  EXPECT_EQ(ref.getNumber(), 6);
}
