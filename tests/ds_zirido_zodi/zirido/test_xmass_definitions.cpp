/*
 * Composes XML definition files from small text builders and checks what
 * CXMassUtil::ReadXMLParameterFile extracts for one analysis type. The text of type goes into
 * parameter, and the joined parameters go into document. A Definitions object writes that text to
 * a file and reads it at once, so its maps, ids and collection are ready after construction.
 * Malformed XML shows up as loaded being false, whereas bad types and repeated names raise
 * exceptions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "aida/aida_content_exception.h"
#include "aida/aida_factory_exception.h"
#include "xmass/i_type_extractor.h"
#include "xmass/xmass_util.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::XMASS;
using zirido_test::TempFolder;

namespace {

// The arguments are pasted in unescaped, so a body must be finished XML with "&lt;" for "<". Each
// entry of types becomes a spectrumtype element.
std::string parameter(const std::string& id, const std::string& name, const std::string& body,
                      const std::vector<std::string>& types)
{
  std::string text = "<parameter id=\"" + id + "\"><name>" + name + "</name>" + body;
  for (const std::string& type : types) text += "<spectrumtype value=\"" + type + "\"/>";
  return text + "<usage>x</usage></parameter>\n";
}

// The values become the permitted values, numbered by position: {"off", "on"} is read back as 0
// for off and 1 for on.
std::string type(const std::string& basetype, const std::string& dimension, const std::string& defaultText,
                 const std::vector<std::string>& values = {})
{
  std::string text = "<type><basetype>" + basetype + "</basetype><dimension>" + dimension + "</dimension><default>" +
                     defaultText + "</default>";
  for (const std::string& value : values) text += "<value>" + value + "</value>";
  return text + "</type>";
}

std::string document(const std::string& parameters)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmass>\n" + parameters + "</xmass>\n";
}

// The definitions of `xml` for `analysisType`.
struct Definitions {
  TypedDefinitionMaps maps;
  ParameterIdMap ids;
  ParameterDefinitionCollectionAllTypes collection;
  bool loaded = false;

  Definitions(const TempFolder& folder, const std::string& xml, int analysisType)
  {
    // Each construction overwrites the same file, so one folder serves several objects in turn,
    // and the file holds the text of the latest.
    folder.Write("definitions.xml", xml);
    loaded = CXMassUtil::ReadXMLParameterFile(maps, ids, collection, folder.File("definitions.xml"), analysisType);
  }
};

// The factory failure's message; empty when none is raised.
template <typename Body>
std::string factoryMessage(Body body)
{
  // Other exception types are not caught, so a failure of the wrong kind ends the test instead of
  // looking like an empty message.
  try {
    body();
  } catch (const CAIDAFactoryException& e) {
    return std::to_string(e.GetCode()) + " " + e.GetMessage();
  }
  return std::string();
}

// Mode belongs to both spectrum types, Lift to LIFT, Inst and ML to MS. Id 0, id "abc" and the
// record without an id are there to be left out of the results.
const std::string kFile = document(
    parameter("1", "Mode", "<displayname>Mode</displayname><group>A</group><group>B</group>" +
                               type("enum", "0", " yes", {"off", "on"}) + "<displayorder>4</displayorder>",
              {"MS", "LIFT"}) +
    parameter("2", "Lift", type("double", "0", " 2.5", {"off", "on"}) + "<description>d</description>", {"LIFT"}) +
    parameter("3", "Inst", "<unit>u</unit>" + type("string", "0", " &lt;autoflex&gt;"), {"MS"}) +
    parameter("4", "ML", type("double", "1", "(0..1) 2 3"), {"MS"}) + parameter("0", "Zero", type("int", "0", "1"), {"MS"}) +
    parameter("abc", "Letters", type("int", "0", "1"), {"MS"}) + "<parameter><name>NoId</name></parameter>\n");

}  // namespace

TEST(XmassDefinitions, EntersTheParametersOfTheAnalysisType)
{
  TempFolder folder;
  // Type 16 selects the records marked MS; type 19, further down, those marked LIFT.
  const Definitions ms(folder, kFile, 16);
  ASSERT_TRUE(ms.loaded);
  EXPECT_EQ((ParameterIdMap{{"Inst", 3}, {"ML", 4}, {"Mode", 1}}), ms.ids);
  const auto& mode = ms.maps.ints.at(1);
  std::string group;
  mode.GetGroup(group);
  // Several group elements are joined with a blank.
  EXPECT_EQ("A B", group);
  // The default " yes" is read as 1, although the permitted values are called off and on.
  EXPECT_EQ(1, mode.StoredValue());
  EXPECT_EQ((PermittedValueList<int>{{0, "off"}, {1, "on"}}), mode.StoredPermittedValues());
  int order = 0;
  // The order is delivered although the call returns 0, so 0 must not be taken for a missing value
  // here.
  EXPECT_EQ(0, mode.GetDisplayOrder(order));
  EXPECT_EQ(4, order);
  // The default is " <autoflex>" once the XML is decoded; the blank and the brackets are then
  // removed.
  EXPECT_EQ("autoflex", ms.maps.strings.at(3).StoredValue());
  // The leading "(0..1)" gives the index range and is not part of the values.
  EXPECT_EQ((std::vector<double>{2, 3}), ms.maps.doubleVectors.at(4).StoredValue());
  int id = 0;
  EXPECT_TRUE(ms.collection.FindStringParameterId(id, "Inst"));
  EXPECT_EQ(3, id);
  // Mode alone: the int records Zero and Letters do not reach the collection either.
  EXPECT_EQ(1u, ms.collection.List<int>().size());

  const Definitions lift(folder, kFile, 19);
  EXPECT_EQ((ParameterIdMap{{"Lift", 2}, {"Mode", 1}}), lift.ids);
  // Allowed values are kept by int parameters only.
  EXPECT_TRUE(lift.maps.doubles.at(2).StoredPermittedValues().empty());
  EXPECT_EQ(2.5, lift.maps.doubles.at(2).StoredValue());
  std::string description;
  EXPECT_EQ(0, lift.maps.doubles.at(2).GetDescription(description));

  // Type -1 matches no spectrum type, so nothing is entered.
  const Definitions none(folder, kFile, -1);
  EXPECT_TRUE(none.ids.empty());
  const Definitions broken(folder, "<xmass><parameter>", 16);
  EXPECT_FALSE(broken.loaded);

  // GTEST_SKIP leaves the test here, so checks that do not need xmllint have to stay above it.
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is absent";
  // The broken text was the last one written, so the good file must be restored before xmllint
  // sees it.
  folder.Write("definitions.xml", kFile);
  EXPECT_EQ(0, std::system(("xmllint --noout " + folder.File("definitions.xml")).c_str()));
}

TEST(XmassDefinitions, FailuresOfTypesAndNames)
{
  TempFolder folder;
  // Dimension 2 is unsupported and fails like the missing type element in the next check. An
  // unknown base type such as "long" has the same code 3 but another message.
  EXPECT_EQ("3 could not determine type of parameter",
            factoryMessage([&] { Definitions(folder, document(parameter("1", "A", type("int", "2", "1"), {"MS"})), 16); }));
  EXPECT_EQ("3 could not determine type of parameter",
            factoryMessage([&] { Definitions(folder, document(parameter("1", "A", "", {"MS"})), 16); }));
  EXPECT_EQ("3 ITypeExtractor::Factory",
            factoryMessage([&] { Definitions(folder, document(parameter("1", "A", type("long", "0", "1"), {"MS"})), 16); }));
  int code = 0;
  try {
    // Two different ids under one name are a content error, while one id under two names, tested
    // below, is accepted.
    Definitions(folder,
                document(parameter("1", "A", type("int", "0", "1"), {"MS"}) + parameter("2", "A", type("int", "0", "1"), {"MS"})),
                16);
  } catch (const CAIDAContentException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(18, code);

  // The same id twice: the first record stays, both names enter the collection.
  const Definitions twice(folder,
                          document(parameter("5", "A", type("int", "0", "1"), {"MS"}) +
                                   parameter("5", "B", type("int", "0", "2"), {"MS"})),
                          16);
  EXPECT_EQ(1, twice.maps.ints.at(5).StoredValue());
  EXPECT_EQ(2u, twice.collection.List<int>().size());
}
