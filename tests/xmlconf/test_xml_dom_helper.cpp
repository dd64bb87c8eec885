// The XML document helper: children, fields, text forms, documents, errors and safety.

#include <gtest/gtest.h>
#include <locale.h>
#include <xercesc/dom/DOMElement.hpp>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/pv_errs.h"
#include "child_peak.h"
#include "encoded_text.h"
#include "limited_child.h"
#include "quant_support.h"
#include "umod_support.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_xml_dom_helper.h"
#include "xmlconf_support.h"

using halvorn::pv_errs;
using halvorn::pv_xml_dom_helper;
using halvorn::pv_xml_element;
using xmlconf_test::TempFolder;

namespace {

// Drives pv_xml_dom_helper from end to end: documents are parsed from buffers and files or created
// in memory, looked up, filled, validated, saved and read back. A test makes a pv_errs list first
// and gives its address to the helper, so a check can look both at what a call returned and at the
// codes and texts it recorded. The list is shared by reference and therefore has to outlive the
// helper. Later tests run costly parses in a child process, where memory use can be bounded or
// measured and the result comes back as an exit code.
const char* const kNamespace = "http://example.org/xmlns/schema/test_1";

// The name "test.xml" is a label for messages, as nothing is read from disk. The length is passed
// beside the pointer, so text with zero bytes in it, such as UTF-16, is handed over whole. It must
// fit in an int.
bool parse(pv_xml_dom_helper& helper, const std::string& text) {
  return helper.parseBuffer("test.xml", text.c_str(), static_cast<int>(text.size()));
}

// A schema of one root "r" holding integer "v" children, in the test namespace.
std::string integerSchema() {
  // The schema needs elementFormDefault "qualified" because integerDocument declares a default
  // namespace, which its v children inherit. With unqualified local elements the same v would be
  // invalid.
  return std::string("<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" ") +
         "targetNamespace=\"" + kNamespace + "\" elementFormDefault=\"qualified\">\n" +
         "<xs:element name=\"r\"><xs:complexType><xs:sequence>\n"
         "<xs:element name=\"v\" type=\"xs:integer\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>\n"
         "</xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n";
}

// `values` is markup spliced in unescaped as the root's content, so callers can pass v elements or
// arbitrary nodes. `hint` becomes the second half of the xsi:schemaLocation pair, after the
// namespace.
std::string integerDocument(const std::string& values, const std::string& hint) {
  return std::string("<?xml version=\"1.0\"?>\n<r xmlns=\"") + kNamespace +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" + kNamespace + " " +
         hint + "\">" + values + "</r>\n";
}

}  // namespace

TEST(XmlDomHelper, ChildrenAreMatchedByTagAsWrittenAndCountOnlyElements) {
  // The root holds a comment, a processing instruction and text beside its elements. Three
  // umod:mod, one umod:elements and one a make the 5 that an empty name counts. The prefix is part
  // of the match, so "elements" finds none although umod:elements is there.
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  ASSERT_TRUE(parse(helper,
                    "<r><umod:mod/><!-- c --><?pi x?>text<umod:mod/><umod:mod/>"
                    "<umod:elements/><a x=\"attr\"><x>child</x></a></r>"));
  const pv_xml_element root = helper.getRootElement();
  // A null parent gives -1, which keeps it apart from a real parent without matches, whose count
  // is 0.
  EXPECT_EQ(helper.countChildElements(pv_xml_element(), ""), -1);
  EXPECT_EQ(helper.countChildElements(root, ""), 5);
  EXPECT_EQ(helper.countChildElements(root, "umod:mod"), 3);
  EXPECT_EQ(helper.countChildElements(root, "elements"), 0);
  EXPECT_EQ(helper.countChildElements(root, "umod:elements"), 1);

  // Indexes start at 0, so 3 is one past the last of three umod:mod. hasChildElement answers that
  // without touching the list, while getChildElement returns a null element and records an error.
  // Code that merely probes for a child has to ask the former.
  EXPECT_FALSE(helper.hasChildElement(root, "umod:mod", 3));
  EXPECT_EQ(errs.getNumberOfErrors(), 0);
  EXPECT_TRUE(helper.getChildElement(root, "umod:mod", 3).isNull());
  EXPECT_EQ(errs.getLastErrorString(), "Cannot find umod:mod element");
  // Asking a null parent also yields a null element, and the list still holds the one entry from
  // the look-up before.
  EXPECT_TRUE(helper.getChildElement(pv_xml_element(), "umod:mod", 0).isNull());
  EXPECT_EQ(errs.getNumberOfErrors(), 1);

  // A fresh list lets the count at the end prove that none of these reads recorded anything. Here
  // x exists both as attribute and as child, and the attribute wins. The child y serves as the
  // field because no attribute has that name. With neither present, the optional z gives the
  // caller's default.
  pv_errs fieldErrs;
  pv_xml_dom_helper fields(&fieldErrs);
  ASSERT_TRUE(parse(fields, "<r><a x=\"attr\"><x>child</x><y>7</y></a></r>"));
  const pv_xml_element a = fields.getChildElement(fields.getRootElement(), "a", 0);
  EXPECT_EQ(fields.getFieldString(a, "x", true, "d"), "attr");
  EXPECT_EQ(fields.getFieldInt(a, "y", true, 0), 7);
  EXPECT_EQ(fields.getFieldString(a, "z", false, "d"), "d");
  EXPECT_EQ(fieldErrs.getNumberOfErrors(), 0);
}

// Look-ups by index in any order, on two parents and two names in turn, and after children
// were added or removed, find the child that a walk from the first child finds.
TEST(XmlDomHelper, ChildrenByIndexInAnyOrderAndAfterChanges) {
  // After the loop the root's children are o, then a and b in turn with texts 0 to 5. Thus its a
  // elements hold 0, 2, 4 and its b elements 1, 3, 5. The element o holds six a children with
  // texts 10 to 15.
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const pv_xml_element root = helper.createDocumentNoNamespace("r", "");
  const pv_xml_element other = helper.appendChildElement(root, "o");
  for (int i = 0; i < 6; ++i) {
    helper.setText(helper.appendChildElement(root, i % 2 == 0 ? "a" : "b"), std::to_string(i).c_str());
    helper.setText(helper.appendChildElement(other, "a"), std::to_string(10 + i).c_str());
  }
  // Asking hasChildElement first keeps an index past the end from recording an error, which would
  // fail the check of the list at the end of the test.
  const auto text = [&](pv_xml_element parent, const char* name, int index) {
    return helper.hasChildElement(parent, name, index) ? helper.getText(helper.getChildElement(parent, name, index))
                                                       : std::string("none");
  };
  // The order jumps forwards and backwards and switches parent and name between look-ups, so a
  // place remembered from the previous one cannot simply be reused. With an empty name every
  // element counts: index 3 on the root passes o, 0 and 1 and lands on "2".
  const struct {
    bool onRoot;
    const char* name;
    int index;
    const char* expected;
  } cases[] = {{true, "a", 0, "0"}, {true, "a", 2, "4"}, {true, "a", 1, "2"}, {true, "b", 1, "3"},
               {false, "a", 4, "14"}, {true, "a", 2, "4"}, {true, "", 3, "2"}, {true, "", 1, "0"},
               {true, "a", 3, "none"}, {true, "a", 0, "0"}, {false, "a", 5, "15"}, {false, "a", 6, "none"}};
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.onRoot ? root : other, c.name, c.index), c.expected) << c.name << " " << c.index;
  }
  // The last a is looked up right before a sibling ahead of it goes, so a remembered index would
  // now be one too high. Without "0" the a elements are 2 and 4: index 2 finds none and index 1
  // finds "4". Appending "6" fills index 2 again.
  ASSERT_EQ(text(root, "a", 2), "4");
  xercesc::DOMNode* first = helper.getChildElement(root, "a", 0).get();
  helper.removeChild(root.get(), first);
  EXPECT_EQ(text(root, "a", 2), "none");
  EXPECT_EQ(text(root, "a", 1), "4");
  helper.setText(helper.appendChildElement(root, "a"), "6");
  EXPECT_EQ(text(root, "a", 2), "6");
  EXPECT_EQ(helper.countChildElements(root, "a"), 3);
  EXPECT_TRUE(errs.isValid()) << errs.getLastErrorString();
}

// An integer is read from the leading digits and the rest is ignored: "12abc" gives 12 and "2.5"
// gives 2. An absent optional field gives the default 7 without an error.
TEST(XmlDomHelper, NumberFieldsReadAsScanfDoes) {
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  ASSERT_TRUE(parse(helper, "<r a=\"abc\" b=\"12abc\" c=\"2.5\"/>"));
  const pv_xml_element root = helper.getRootElement();
  EXPECT_EQ(helper.getFieldInt(root, "b", false, 7), 12);
  EXPECT_EQ(helper.getFieldInt(root, "c", false, 7), 2);
  EXPECT_DOUBLE_EQ(helper.getFieldDouble(root, "c", false, 7.0), 2.5);
  EXPECT_EQ(helper.getFieldInt(root, "number", false, 7), 7);
  EXPECT_EQ(errs.getNumberOfErrors(), 0);

  // With no digits at the start there is nothing to read, so the default comes back and 2053 is
  // recorded even though the field is optional. An absent field that is required also returns the
  // default, but with 2052. The caller has to look at the list to tell a default from a value of
  // 7.
  pv_errs bad;
  pv_xml_dom_helper badHelper(&bad);
  ASSERT_TRUE(parse(badHelper, "<r number=\"abc\"/>"));
  EXPECT_EQ(badHelper.getFieldInt(badHelper.getRootElement(), "number", false, 7), 7);
  EXPECT_EQ(bad.getLastError(), 2053);
  EXPECT_EQ(bad.getLastErrorString(), "Field 'number' contains data in wrong format: abc");
  EXPECT_EQ(badHelper.getFieldInt(badHelper.getRootElement(), "missing", true, 7), 7);
  EXPECT_EQ(bad.getLastError(), 2052);
}

// The first installed locale of the four is taken, as German and French write a decimal comma. If
// none is installed, the same checks run under the locale already in force.
TEST(XmlDomHelper, TextFormsIgnoreTheProcessLocale) {
  locale_t comma = static_cast<locale_t>(0);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
    comma = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (comma != static_cast<locale_t>(0)) break;
  }
  // uselocale switches the calling thread alone and returns what was in force before, which is
  // kept to be put back at the end.
  const locale_t previous = comma != static_cast<locale_t>(0) ? uselocale(comma) : static_cast<locale_t>(0);

  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const pv_xml_element root = helper.createDocumentNoNamespace("r", "");
  // Fields and element texts have different forms: a double field has seven decimals where an
  // element text has six, and a bool field is 1 or 0 where the text is true or false. Files depend
  // on both forms, so one must not be replaced by the other.
  helper.setFieldDouble(root, "d", 1.5, true);
  helper.setFieldBool(root, "t", true, true);
  helper.setFieldBool(root, "f", false, true);
  helper.setFieldInt(root, "i", -3, true);
  EXPECT_EQ(helper.getFieldString(root, "d", true, ""), "1.5000000");
  EXPECT_EQ(helper.getFieldString(root, "t", true, ""), "1");
  EXPECT_EQ(helper.getFieldString(root, "f", true, ""), "0");
  EXPECT_DOUBLE_EQ(helper.getFieldDouble(root, "d", true, 0.0), 1.5);

  struct Case {
    const char* tag;
    void (*set)(pv_xml_dom_helper&, pv_xml_element);
    const char* text;
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in Case, and one
  // loop can check setters of different argument types.
  const Case cases[] = {
      {"double", [](pv_xml_dom_helper& h, pv_xml_element e) { h.setDoubleText(e, 1.5); }, "1.500000"},
      {"yes", [](pv_xml_dom_helper& h, pv_xml_element e) { h.setBoolText(e, true); }, "true"},
      {"no", [](pv_xml_dom_helper& h, pv_xml_element e) { h.setBoolText(e, false); }, "false"},
      {"int", [](pv_xml_dom_helper& h, pv_xml_element e) { h.setIntText(e, 42); }, "42"},
  };
  for (const Case& c : cases) {
    const pv_xml_element child = helper.appendChildElement(root, c.tag);
    c.set(helper, child);
    EXPECT_EQ(helper.getText(child), c.text) << c.tag;
  }
  // A conversion that followed a comma locale would stop at the point and give 2 instead of 2.25.
  const pv_xml_element number = helper.appendChildElement(root, "n");
  helper.setText(number, "2.25");
  EXPECT_FLOAT_EQ(helper.getFloatText(number), 2.25f);
  // Texts that are no finite number, or beyond a float, are no value.
  for (const char* damaged : {"nan", "INF", "1e999", "1e300"}) {
    const pv_xml_element element = helper.appendChildElement(root, "d");
    helper.setText(element, damaged);
    EXPECT_EQ(helper.getFloatText(element), 0.0f) << damaged;
  }
  // The damaged texts above read as 0 without making the helper invalid, so a caller cannot tell
  // them from a real 0 by its state.
  EXPECT_TRUE(helper.isValid());

  // The former locale has to be back in force before freelocale, because freeing a locale that a
  // thread still uses is undefined.
  if (comma != static_cast<locale_t>(0)) {
    uselocale(previous);
    freelocale(comma);
  }
}

TEST(XmlDomHelper, BoolTextIsTrueOnlyForTrueOneAndYes) {
  // Letter case does not matter, as "TRUE" and "Yes" show. A number other than 1 is not true, so
  // "2" reads as false, and so does an element without text.
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"TRUE", true}, {"Yes", true}, {"1", true}, {"true", true},
               {"on", false},  {"2", false},  {"", false}, {"no", false}};
  for (const auto& c : cases) {
    pv_errs errs;
    pv_xml_dom_helper helper(&errs);
    const std::string text = std::string("<r>") + c.text + "</r>";
    ASSERT_TRUE(parse(helper, text));
    EXPECT_EQ(helper.getBoolText(helper.getRootElement()), c.expected) << c.text;
  }
}

TEST(XmlDomHelper, CreatedDocumentsAreSavedWithCrLfAndTheirRootAttributesInOrder) {
  TempFolder folder;
  const struct {
    const char* prefix;
    const char* rootTag;
    const char* declaration;
  } cases[] = {{"umod", "<umod:unimod ", "xmlns:umod=\""}, {"", "<unimod ", "xmlns=\""}};
  // The same document is made once with a prefix and once with a default namespace. The last two
  // arguments of createDocument come out as the attributes majorVersion and minorVersion.
  for (const auto& c : cases) {
    pv_errs errs;
    pv_xml_dom_helper helper(&errs);
    const std::string location = std::string(kNamespace) + " unimod_2.xsd";
    const pv_xml_element root = helper.createDocument("unimod", kNamespace, c.prefix, location.c_str(), "2", "0");
    ASSERT_FALSE(root.isNull());
    // The caller has to put the prefix into the tag itself, since createDocument receives it
    // separately from the root's name.
    const std::string child = *c.prefix != '\0' ? std::string(c.prefix) + ":elements" : "elements";
    helper.appendChildElement(helper.appendChildElement(root, child.c_str()), "x");
    const std::string file = folder.file(std::string("doc_") + c.prefix + ".xml");
    ASSERT_TRUE(helper.saveFile(file.c_str()));

    const std::string text = TempFolder::read(file);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // Walks every line feed and demands a carriage return right before it. The check that i is
    // above 0 stops the test before text[i - 1] could reach in front of the string.
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(text[i - 1], '\r') << "bare line feed at " << i;
    }
    const std::size_t start = text.find(c.rootTag);
    ASSERT_NE(start, std::string::npos) << text;
    // Cutting out the root's opening tag keeps a name found elsewhere in the file from counting.
    const std::string tag = text.substr(start, text.find('>', start) - start);
    const char* const order[] = {"xmlns:xsi=\"", "xsi:schemaLocation=\"", c.declaration, "majorVersion=\"2\"",
                                 "minorVersion=\"0\""};
    // Each name must lie strictly behind the one before it. Starting at 0 works because the tag
    // begins with its own name, so no attribute can be found at position 0.
    std::size_t last = 0;
    for (const char* name : order) {
      const std::size_t at = tag.find(name);
      ASSERT_NE(at, std::string::npos) << name << " in " << tag;
      EXPECT_GT(at, last) << name << " out of order in " << tag;
      last = at;
    }
    if (*c.prefix == '\0') {
      EXPECT_EQ(tag.find("xmlns:umod"), std::string::npos);
    }
    if (!xmlconf_test::haveXmllint()) continue;
    EXPECT_EQ(xmlconf_test::xmllintProblems(folder, file), "");
  }
  // The skip comes after the loop, so the checks on line ends and attribute order have run for
  // both cases even without the tool.
  if (!xmlconf_test::haveXmllint()) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
}

TEST(XmlDomHelper, NonAsciiTextSurvivesParseGetSetAndSave) {
  // The dash is a single character of three bytes in UTF-8. It would be damaged by a conversion
  // that went byte by byte or through a narrower character set.
  const std::string dashed = "Carbamidomethyl \xE2\x80\x93 iodoacetamide";
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  ASSERT_TRUE(parse(helper, "<r>" + dashed + "</r>"));
  EXPECT_EQ(helper.getText(helper.getRootElement()), dashed);

  TempFolder folder;
  const pv_xml_element root = helper.createDocumentNoNamespace("r", "");
  helper.setText(root, dashed.c_str());
  EXPECT_EQ(helper.getText(root), dashed);
  const std::string file = folder.file("dash.xml");
  ASSERT_TRUE(helper.saveFile(file.c_str()));
  // The saved file must hold the bytes of the dash themselves. A character reference would read
  // back as the same text but fail here.
  EXPECT_NE(TempFolder::read(file).find(dashed), std::string::npos);

  pv_xml_dom_helper again(&errs);
  ASSERT_TRUE(again.parseFileNoLocation(file.c_str())) << errs.getLastErrorString();
  EXPECT_EQ(again.getText(again.getRootElement()), dashed);
}

// Five bad values leave two entries. The first stands for one finding and the second for the other
// four. getErrorRepeats counts the 3 that followed the second entry's own, while the text counts
// all 4.
TEST(XmlDomHelper, RepeatedValidationErrorsAreCombined) {
  TempFolder folder;
  const std::string xsd = folder.write("test_1.xsd", integerSchema());
  const std::string location = std::string(kNamespace) + " " + xsd;
  const std::string bad = folder.write(
      "bad.xml", integerDocument("<v>a</v><v>b</v><v>c</v><v>d</v><v>e</v>", "test_1.xsd"));
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  EXPECT_FALSE(helper.parseFile(bad.c_str(), location.c_str()));
  ASSERT_EQ(xmlconf_test::codesOf(errs), (std::vector<int>{2049, 2049}));
  EXPECT_EQ(errs.getErrorRepeats(2), 3);
  const std::string second = errs.getErrorString(2);
  const std::string tail = " (Error repeated 4 times)";
  // This has to stop the test first, because on a shorter text the subtraction below would wrap
  // around and substr would throw.
  ASSERT_GE(second.size(), tail.size());
  EXPECT_EQ(second.substr(second.size() - tail.size()), tail);
  EXPECT_NE(errs.getErrorString(1).find(bad + ": line "), std::string::npos) << errs.getErrorString(1);

  const std::string good = folder.write("good.xml", integerDocument("<v>1</v><v>22</v>", "test_1.xsd"));
  pv_errs fine;
  pv_xml_dom_helper okHelper(&fine);
  EXPECT_TRUE(okHelper.parseFile(good.c_str(), location.c_str())) << fine.getLastErrorString();
}

TEST(XmlDomHelper, MissingOrMalformedInputIsReportedAndTheHelperStaysInvalid) {
  TempFolder folder;
  const std::string missing = folder.file("missing.xml");
  const std::string malformed = folder.write("malformed.xml", "<r><a></r>");
  const struct {
    const std::string* file;
  } cases[] = {{&missing}, {&malformed}};
  for (const auto& c : cases) {
    // A file that cannot be opened and one that is not well-formed give the same code and the same
    // message shape: path, line, column, then the reason. Position 0 in the check means that the
    // message starts with this text.
    pv_errs errs;
    pv_xml_dom_helper helper(&errs);
    EXPECT_FALSE(helper.parseFileNoLocation(c.file->c_str()));
    ASSERT_GE(errs.getNumberOfErrors(), 1);
    EXPECT_EQ(errs.getErrorNumber(1), 2049);
    const std::string message = errs.getErrorString(1);
    EXPECT_EQ(message.find("XML library failure with error: " + *c.file + ": line "), 0u) << message;
    EXPECT_NE(message.find(", col "), std::string::npos);
    EXPECT_NE(message.find(" - "), std::string::npos);
    // Emptying the list does not make the helper valid again, because it remembers the failed
    // parse itself. A caller cannot clear the errors and carry on with the half-read document.
    errs.clearAllErrors();
    EXPECT_FALSE(helper.isValid());
  }
}

TEST(XmlDomHelper, DoctypeAndExternalEntitiesAreRefused) {
  TempFolder folder;
  const std::string secret = folder.write("secret.txt", "SECRET");
  // The three kinds are an entity that names a local file, an external DTD, and entities declared
  // inside the document. The last would expand to just 4 times 10 characters, so it is refused for
  // its DOCTYPE and not for its size.
  const std::string documents[] = {
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret + "\">]><r>&e;</r>",
      "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><r>&b;</r>",
  };
  for (const std::string& text : documents) {
    for (const bool withSchema : {false, true}) {
      pv_errs errs;
      pv_xml_dom_helper helper(&errs);
      const bool parsed =
          withSchema ? helper.parseBufferWithSchema("doc.xml", "urn:x x.xsd", text.c_str(), static_cast<int>(text.size()))
                     : parse(helper, text);
      EXPECT_FALSE(parsed) << text;
      // Exactly one entry is expected with and without a schema, so the refusal ends the parse
      // before other findings can join it.
      ASSERT_EQ(xmlconf_test::codesOf(errs), std::vector<int>{2049}) << text;
      EXPECT_NE(errs.getErrorString(1).find("DOCTYPE declarations are not allowed"), std::string::npos);
      errs.clearAllErrors();
      const pv_xml_element root = helper.getRootElement();
      // A refused parse may or may not leave a root. If it does, its text must not hold what the
      // entity pointed to.
      if (!root.isNull()) {
        EXPECT_EQ(helper.getText(root).find("SECRET"), std::string::npos);
      }
    }
  }
}

TEST(XmlDomHelper, AnHttpSchemaHintValidatesOfflineAgainstTheLocalSchema) {
  TempFolder folder;
  const std::string xsd = folder.write("test_1.xsd", integerSchema());
  const std::string location = std::string(kNamespace) + " " + xsd;
  // The document's hint names an address on this machine, while the location passed to the parse
  // names the file in the folder. The value "x" has to be refused, which shows that the local
  // schema is really applied and validation is not just skipped.
  const std::string hint = "http://127.0.0.1:9/xmlns/schema/test_1.xsd";
  const struct {
    const char* values;
    bool valid;
  } cases[] = {{"<v>1</v>", true}, {"<v>x</v>", false}};
  for (const auto& c : cases) {
    const std::string text = integerDocument(c.values, hint);
    pv_errs errs;
    pv_xml_dom_helper helper(&errs);
    EXPECT_EQ(helper.parseBufferWithSchema("doc.xml", location.c_str(), text.c_str(), static_cast<int>(text.size())),
              c.valid)
        << errs.getLastErrorString();
  }
}

TEST(XmlDomHelper, ValidatingACreatedDocumentRecordsItsFindings) {
  TempFolder folder;
  const std::string xsd = folder.write("test_1.xsd", integerSchema());
  const std::string location = std::string(kNamespace) + " " + xsd;
  for (const char* value : {"5", "five"}) {
    pv_errs errs;
    pv_xml_dom_helper helper(&errs);
    const pv_xml_element root = helper.createDocument("r", kNamespace, "", location.c_str(), "1", "0");
    helper.setText(helper.appendChildElement(root, "v"), value);
    // The returned text is empty although findings are recorded, so it cannot serve as the verdict
    // on validity; the list has to be asked.
    EXPECT_EQ(helper.validateDocument("doc.xml", location.c_str()), "");
    // The versions are not declared by the test schema, so both documents fail: the
    // point is that the findings land in the list, naming the document.
    ASSERT_GE(errs.getNumberOfErrors(), 1);
    // A document made in memory has no file, so its messages carry the name given to
    // validateDocument.
    EXPECT_EQ(errs.getErrorString(1).find("XML library failure with error: doc.xml: line "), 0u);
  }
}

TEST(XmlDomHelper, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const std::string target = folder.write("keep.xml", "<old/>\n");
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  const pv_xml_element root = helper.createDocumentNoNamespace("r", "");
  // XML 1.0 has no way to hold the character U+0001. setText takes it all the same, and the save
  // is where it fails, which gives a failure in the middle of writing.
  helper.setText(root, "control \x01 character");
  EXPECT_FALSE(helper.saveFile(target.c_str()));
  EXPECT_EQ(errs.getErrorNumber(1), 2049);
  EXPECT_EQ(TempFolder::read(target), "<old/>\n");
  int entries = 0;
  // The folder must hold keep.xml and nothing else, so a temporary file left by the failed save
  // would show up by its name and in the count.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename(), "keep.xml");
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  std::string text = "unchanged";
  pv_errs other;
  pv_xml_dom_helper buffer(&other);
  buffer.setText(buffer.createDocumentNoNamespace("r", ""), "fine");
  // saveBuffer reports success by an empty return and puts the document into its argument.
  EXPECT_EQ(buffer.saveBuffer(text), "");
  EXPECT_NE(text.find("<r>fine</r>"), std::string::npos) << text;
}

namespace {

// The first error's number and text of a parse of `bytes`.
struct ParseOutcome {
  bool parsed = false;
  std::vector<int> codes;
  std::string text;
};

// Code and text are copied out because the list dies with this function. Entries are numbered from
// 1, and the text stays empty if nothing was recorded.
ParseOutcome parseBytes(const std::string& bytes) {
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  ParseOutcome outcome;
  outcome.parsed = parse(helper, bytes);
  outcome.codes = xmlconf_test::codesOf(errs);
  if (errs.getNumberOfErrors() > 0) outcome.text = errs.getErrorString(1);
  return outcome;
}

}  // namespace

// A value is bounded on its decoded characters, whatever the encoding: an attribute value of
// 1 Mi characters is read and one more is refused, and a far longer value (an attribute in
// EBCDIC or UTF-16, a text, a comment) ends the parse before the parser has built it, in a child
// whose address space may grow by 96 MiB (such documents took 6 to 8 times their size to read).
TEST(XmlDomHelper, ValuesAreBoundedInEveryEncoding) {
  // The limit is 2^20 = 1048576 characters. Adding a single "a" gives 1048577, so the two parses
  // sit on either side of the bound in each encoding, however many bytes a character takes there.
  const std::string limit(std::size_t(1) << 20, 'a');
  for (const char* encoding : {"UTF-8", "UTF-16", "UTF-16LE", "IBM037"}) {
    SCOPED_TRACE(encoding);
    const std::string head = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
    const ParseOutcome read = parseBytes(encodedAs(head + "<r a=\"" + limit + "\"/>", encoding));
    EXPECT_TRUE(read.parsed) << read.text;
    const ParseOutcome refused = parseBytes(encodedAs(head + "<r a=\"" + limit + "a\"/>", encoding));
    EXPECT_FALSE(refused.parsed);
    EXPECT_EQ(refused.codes, std::vector<int>{2049});
    EXPECT_NE(refused.text.find("an attribute value is longer than 1048576 characters"), std::string::npos) << refused.text;
  }
  // Counted in characters, not UTF-16 units: as many characters beyond the Basic Multilingual
  // Plane (two units each) are read too, and one more is refused.
  std::string astral;
  // Each character takes four bytes in UTF-8, so 1 Mi of them need the 4 MiB reserved. In UTF-16
  // they are 2 Mi units, twice the bound, and would be refused if units were counted.
  astral.reserve(std::size_t(4) << 20);
  for (std::size_t i = 0; i < limit.size(); ++i) astral += "\xf0\x9f\x94\xac";
  const ParseOutcome wide = parseBytes("<r a=\"" + astral + "\"/>");
  EXPECT_TRUE(wide.parsed) << wide.text;
  const ParseOutcome wider = parseBytes("<r a=\"" + astral + "a\"/>");
  EXPECT_FALSE(wider.parsed);
  EXPECT_NE(wider.text.find("an attribute value is longer than 1048576 characters"), std::string::npos) << wider.text;
  if (kSanitizedBuild) GTEST_SKIP() << "address-space limits cannot be tested under the address sanitizer";
  // The UTF-16 document takes half of this text because each letter needs two bytes there, which
  // brings it to about 24 MiB like the others. Four times that size is the 96 MiB of growth that
  // the child is granted.
  const std::string huge(std::size_t(24) << 20, 'v');
  const std::string documents[] = {
      encodedAs("<?xml version=\"1.0\" encoding=\"IBM037\"?><r a=\"" + huge + "\"/>", "IBM037"),
      encodedAs("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"" + huge.substr(0, 12 << 20) + "\"/>", "UTF-16"),
      "<r><v>" + huge + "</v></r>",
      "<r><!--" + huge + "--></r>",
  };
  for (const std::string& bytes : documents) {
    ASSERT_FALSE(bytes.empty());
    // The child gives 0 only if the parse failed with 2049 as its sole code and the text names the
    // bound. A refusal for another reason, such as a lack of memory, gives 1.
    const ChildOutcome outcome = runWithHeadroom(std::size_t(96) << 20, [&bytes] {
      const ParseOutcome refused = parseBytes(bytes);
      return !refused.parsed && refused.codes == std::vector<int>{2049} &&
                     refused.text.find("longer than 1048576 characters") != std::string::npos
                 ? 0
                 : 1;
    });
    // The exit is checked beside the code, so a child that ended in another way fails too.
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << "exited " << outcome.exited << ", code " << outcome.code;
  }
}

namespace {

// A parse entry of the helper, reading `document` (its bytes, and the same bytes in `file`).
struct ParseEntry {
  const char* name;
  // All entries share one signature so that a single loop can call them. A lambda leaves unnamed
  // what its parse does not need: the buffer forms ignore the file and the file forms ignore the
  // bytes.
  bool (*parse)(pv_xml_dom_helper& helper, const std::string& document, const std::string& file,
                const std::string& location);
};

const ParseEntry kEntries[] = {
    {"parseBuffer",
     [](pv_xml_dom_helper& h, const std::string& d, const std::string&, const std::string&) {
       return h.parseBuffer("test.xml", d.data(), static_cast<int>(d.size()));
     }},
    {"parseBufferWithSchema",
     [](pv_xml_dom_helper& h, const std::string& d, const std::string&, const std::string& l) {
       return h.parseBufferWithSchema("test.xml", l.c_str(), d.data(), static_cast<int>(d.size()));
     }},
    {"parseFile", [](pv_xml_dom_helper& h, const std::string&, const std::string& f,
                     const std::string& l) { return h.parseFile(f.c_str(), l.c_str()); }},
    {"parseFileNoLocation", [](pv_xml_dom_helper& h, const std::string&, const std::string& f,
                               const std::string&) { return h.parseFileNoLocation(f.c_str()); }},
};

}  // namespace

// 8 MiB of nodes of four to seven bytes inside the root element: every parse of the helper (and
// so every file of the library: Unimod, quantitation, security files, server replies) refuses the
// document after a small part of it, and the parse costs little beside the document's own bytes
// (such documents cost 30 to 35 times their size, refused only after the whole tree was built).
TEST(XmlDomHelper, ManySmallNodesAreRefusedEarly) {
  TempFolder folder;
  const std::string location = std::string(kNamespace) + " " + folder.write("test_1.xsd", integerSchema());
  const std::size_t size = std::size_t(8) << 20;
  for (const char* shape : {"<a/>", "<?a?>", "<!---->"}) {
    std::string nodes;
    while (nodes.size() < size) nodes += shape;
    // The nodes stand between two valid v elements, which keeps the document well-formed. At four
    // bytes each, 8 MiB of "<a/>" make 2,097,152 elements.
    const std::string document = integerDocument("<v>1</v>" + nodes + "<v>2</v>", "test_1.xsd");
    const std::string file = folder.write("nodes.xml", document);
    for (const ParseEntry& entry : kEntries) {
      SCOPED_TRACE(std::string(entry.name) + " " + shape);
      // The parse runs through child_peak so that its peak can be compared with the document's
      // size. Errors stay in the child and come back as a code.
      const child_peak::Outcome outcome = child_peak::run([&] {
        pv_errs errs;
        pv_xml_dom_helper helper(&errs);
        // (A schema's findings come first; the refusal ends the parse.)
        if (entry.parse(helper, document, file, location)) return 1;
        const std::string last = errs.getErrorString(errs.getNumberOfErrors());
        // For "<a/>" any refusal counts as 0, whatever its text says. The other two shapes must be
        // refused with the text about too many nodes, or the code is 2.
        return last.find("more nodes than its size allows") != std::string::npos || std::string(shape) == "<a/>" ? 0 : 2;
      });
      EXPECT_EQ(outcome.code, 0) << "1: read; 2: refused for another reason";
      // The document's bytes (read whole from the file) and a few megabytes.
      if (!kSanitizedBuild) {
        // For 8 MiB of nodes the limit is 40 MiB, far below what a tree of all the nodes would
        // need.
        EXPECT_LT(outcome.peakBytes, size + (std::size_t(32) << 20));
      }
    }
  }
}

// The library's own file readers, Unimod and quantitation, refuse 8 MiB of tiny nodes inside a
// valid file the same way, at a few megabytes beside the file's bytes; a valid file still reads.
TEST(XmlDomHelper, ConfigurationFilesRefuseManySmallNodesEarly) {
  TempFolder folder;
  const std::string umodSchema = folder.write("unimod_2.xsd", TempFolder::read(umod_test::schemaSource()));
  const std::string quantSchema = folder.write("quantitation_1.xsd", TempFolder::read(quant_test::schemaSource()));
  const struct {
    const char* name;
    std::string document;
    // Gives whether the constructor read the file without errors. The lambdas hold the schema
    // paths by reference, so those strings have to outlive the table.
    std::function<bool(const std::string&)> read;
  } readers[] = {
      {"unimod",
       umod_test::document("<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" "
                           "mono_mass=\"1.007825035\"/>",
                           "<umod:mod title=\"Phospho\" full_name=\"Phosphorylation\" approved=\"1\">"
                           "<umod:specificity site=\"S\" position=\"Anywhere\" hidden=\"0\" spec_group=\"1\" "
                           "classification=\"Post-translational\"/>"
                           "<umod:delta composition=\"H O(3) P\" avge_mass=\"79.9663\" mono_mass=\"79.966331\">"
                           "<umod:element symbol=\"H\" number=\"1\"/></umod:delta></umod:mod>",
                           "<umod:aa title=\"A\" three_letter=\"Ala\" avge_mass=\"71.0779\" mono_mass=\"71.037114\"/>",
                           "<umod:brick title=\"H\" avge_mass=\"1.0079\" mono_mass=\"1.007825\"/>"),
       [&](const std::string& file) {
         return halvorn::pv_umod_configfile(file.c_str(), umodSchema.c_str(), nullptr).isValid();
       }},
      {"quantitation", quant_test::document(""),
       [&](const std::string& file) {
         return halvorn::pv_quant_configfile(file.c_str(), quantSchema.c_str(), nullptr).isValid();
       }},
  };
  const std::size_t size = std::size_t(8) << 20;
  for (const auto& reader : readers) {
    const std::string valid = folder.write("valid.xml", reader.document);
    // The unchanged document has to read first, so that the refusals below can be put down to the
    // added nodes.
    EXPECT_TRUE(reader.read(valid)) << reader.name;
    // Finds the place right behind the root's opening tag: past the "?>" of the declaration, then
    // one past the next ">". In `<?xml version="1.0"?>`, a line feed and `<r a="b">x`, "?>" is at
    // 19, the root's ">" at 30, and the result 31 is the x. A comment ahead of the root would
    // break this.
    const std::size_t content = reader.document.find('>', reader.document.find("?>") + 2) + 1;
    for (const char* shape : {"<a/>", "<?a?>", "<!---->"}) {
      SCOPED_TRACE(std::string(reader.name) + " " + shape);
      std::string nodes;
      while (nodes.size() < size) nodes += shape;
      const std::string file = folder.write(
          "nodes.xml", reader.document.substr(0, content) + nodes + reader.document.substr(content));
      const child_peak::Outcome outcome = child_peak::run([&] { return reader.read(file) ? 1 : 0; });
      EXPECT_EQ(outcome.code, 0);
      if (!kSanitizedBuild) {
        EXPECT_LT(outcome.peakBytes, size + (std::size_t(32) << 20));
      }
    }
  }
}

// A valid document of many small text elements is read: its tree costs a fixed amount a node,
// which the read's memory bound grants (6 bytes a byte of the document alone refused it).
TEST(XmlDomHelper, AValidDocumentOfManySmallElementsIsRead) {
  TempFolder folder;
  const std::string location = std::string(kNamespace) + " " + folder.write("test_1.xsd", integerSchema());
  std::string values;
  // The numbers run from 100000 to 499999, so each has six digits and each line takes 16 bytes,
  // about 6.4 MB in all.
  for (int i = 0; i < 400000; ++i) values += "\n  <v>" + std::to_string(100000 + i) + "</v>";
  const std::string file = folder.write("values.xml", integerDocument(values, "test_1.xsd"));
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  ASSERT_TRUE(helper.parseFile(file.c_str(), location.c_str())) << errs.getLastErrorString();
  EXPECT_EQ(helper.countChildElements(helper.getRootElement(), "v"), 400000);
}

// A refusal names the file, the place the parse stopped and the bound it passed, with its
// figures (it said "line 0, col 0" and no figure).
TEST(XmlDomHelper, ARefusalNamesTheFileThePlaceAndTheBound) {
  TempFolder folder;
  // 1 MiB of "<a/>" holds 262,144 elements, twice as many as one for every 8 bytes.
  std::string nodes;
  while (nodes.size() < (std::size_t(1) << 20)) nodes += "<a/>";
  const std::string file = folder.write("nodes.xml", "<r>\n<v>1</v>\n" + nodes + "</r>");
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  EXPECT_FALSE(helper.parseFileNoLocation(file.c_str()));
  const std::string last = errs.getLastErrorString();
  EXPECT_NE(last.find(file + ": line 3, col "), std::string::npos) << last;
  EXPECT_NE(last.find("the document holds more nodes than its size allows (more than 16384 and one for every 8 "
                      "bytes: "),
            std::string::npos)
      << last;
}

// A text is one node however it is escaped: 80,000 Greek letters written as "&#945;" (490 KB,
// as an ASCII-only writer emits them) were refused as "more nodes than its size allows".
TEST(XmlDomHelper, ATextOfCharacterReferencesIsOneNode) {
  std::string note;
  // Each reference takes 6 bytes. Counted as a node each, they would be denser than the one for
  // every 8 bytes that the bound allows.
  for (int i = 0; i < 80000; ++i) note += "&#945;";
  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  ASSERT_TRUE(parse(helper, "<r><note>" + note + "</note></r>")) << errs.getLastErrorString();
  const std::string text = helper.getText(helper.getChildElement(helper.getRootElement(), "note", 0));
  // The letter takes two bytes in UTF-8, CE B1, so 80,000 of them give 160,000 bytes. The size
  // shows that no part of the text was lost.
  EXPECT_EQ(text.size(), 160000u);
  EXPECT_EQ(text.substr(0, 4), "\xCE\xB1\xCE\xB1");
}
