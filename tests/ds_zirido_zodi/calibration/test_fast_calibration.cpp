#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../zirido/zirido_test_support.h"
#include "child_peak.h"
#include "cost_growth.h"
#include "encoded_text.h"
#include "limited_child.h"
#include "ntb/crc32.h"
#include "ntb/icr_calibration_constants.h"
#include "ntb/ntb_helper.h"
#include "ntb/psd_calibration_constants.h"
#include "ntb/xml_fast_calib.h"
#include "ntb/xml_navigator.h"

using namespace ZDAL::NTB;
using ZDAL::AIDA::CXMLFASTCalib;
using ZDAL::AIDA::CXmlNavigator;
using zirido_test::TempFolder;

namespace {

std::string list(const std::string& prefix, const std::vector<std::string>& values, const std::vector<int>& order)
{
  std::string text = "<" + prefix + "s>";
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string name = prefix + std::to_string(order[i]);
    text += "<" + name + ">" + values[i] + "</" + name + "><Note/>";
  }
  return text + "</" + prefix + "s>";
}

struct FastXml {
  std::string reference = "20";
  std::string parent = "1000";
  std::vector<std::string> spc = {"1", "0.5", "0.25", "0.125", "0.0625"};
  std::vector<int> spcOrder = {0, 1, 2, 3, 4};
  std::vector<std::string> ocp = {"0.1", "0.2", "0.3", "0.4", "0.5"};

  std::string Text() const
  {
    return "<?xml version=\"1.0\"?>\n<FASTCalib version=\"2\">\n <URefFull>" + reference +
           "</URefFull>\n <FASTCalibrationParentMass>" + parent +
           "</FASTCalibrationParentMass>\n <FASTCalibrationConstants>" + list("SPCCalibrationConstant", spc, spcOrder) +
           list("OCPCalibrationConstant", ocp, {0, 1, 2, 3, 4}) + "</FASTCalibrationConstants>\n</FASTCalib>\n";
  }
};

// A text FAST file: a word, the reference voltage, then records (count, coefficients, a number,
// a whole number, the segment voltage).
const char* const kTextFile =
    "FAST 20.0\n"
    "2 1.0 2.0 0.0 1 12.0\n"
    "3 4.0 5.0 6.0 0.0 2 10.004\n"
    "1 9.0 0.0 3 10.001\n";

// True when xmllint finds the file well-formed, or when xmllint is absent.
bool xmllintAccepts(const std::string& path)
{
  const char* tool = "/usr/bin/xmllint";
  if (::access(tool, X_OK) != 0) return true;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {tool, "--noout", path.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, tool, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CalibrationConstantsPtr parentTof()
{
  return MakeTOFConstants(0.0, 1e-9, 0.5, 1000.0, 0.0);
}

}  // namespace

TEST(FastCalibration, XmlFileDeliversItsValues)
{
  TempFolder folder;
  folder.Write("fast.xml", FastXml().Text());
  ASSERT_TRUE(xmllintAccepts(folder.File("fast.xml")));
  CXMLFASTCalib file;
  ASSERT_TRUE(file.Read(folder.File("fast.xml")));
  double value = 0.0;
  std::vector<double> constants;
  EXPECT_TRUE(file.GetReferenceVoltage(value));
  EXPECT_EQ(20.0, value);
  EXPECT_TRUE(file.GetParentMass(value));
  EXPECT_EQ(1000.0, value);
  EXPECT_TRUE(file.GetSPCConstants(constants));
  EXPECT_EQ((std::vector<double>{1.0, 0.5, 0.25, 0.125, 0.0625}), constants);
  EXPECT_TRUE(file.GetOCPConstants(constants));
  EXPECT_EQ(5u, constants.size());
}

TEST(FastCalibration, XmlFileFaults)
{
  FastXml shortOcp;
  shortOcp.ocp.pop_back();
  FastXml padded;
  padded.reference = " 19.5 ";
  FastXml word;
  word.reference = "abc";
  FastXml negative;
  negative.parent = "-3";
  FastXml swapped;
  swapped.spcOrder = {1, 0, 2, 3, 4};
  const struct {
    FastXml file;
    bool read;
    bool voltage;
    bool parent;
    bool spc;
    bool ocp;
  } cases[] = {
      {shortOcp, false, true, true, true, false}, {padded, true, true, true, true, true},
      {word, false, false, true, true, true},     {negative, true, true, false, true, true},
      {swapped, false, true, true, false, true},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    folder.Write("case.xml", c.file.Text());
    EXPECT_TRUE(xmllintAccepts(folder.File("case.xml")));
    CXMLFASTCalib file;
    EXPECT_EQ(c.read, file.Read(folder.File("case.xml"))) << c.file.Text();
    double value = 0.0;
    std::vector<double> constants;
    EXPECT_EQ(c.voltage, file.GetReferenceVoltage(value));
    EXPECT_EQ(c.parent, file.GetParentMass(value));
    EXPECT_EQ(c.spc, file.GetSPCConstants(constants));
    EXPECT_EQ(c.ocp, file.GetOCPConstants(constants));
  }
  double voltage = 0.0;
  CXMLFASTCalib readPadded;
  folder.Write("padded.xml", padded.Text());
  readPadded.Read(folder.File("padded.xml"));
  readPadded.GetReferenceVoltage(voltage);
  EXPECT_EQ(19.5, voltage);
}

TEST(FastCalibration, NavigatorWalksSavesAndRefusesDeclarations)
{
  TempFolder folder;
  folder.Write("doc.xml", "<xmass><parameter id=\"7\"><name>A</name><group>g</group></parameter>"
                          "<parameter id=\"9\"><name><![CDATA[B&C]]></name></parameter></xmass>");
  CXmlNavigator document;
  ASSERT_TRUE(document.Load(folder.File("doc.xml")));
  ASSERT_TRUE(document.FindElem("xmass"));
  ASSERT_TRUE(document.FindChildElem("parameter"));
  EXPECT_EQ("7", document.GetChildAttrib("id"));
  EXPECT_EQ("", document.GetChildAttrib("missing"));
  ASSERT_TRUE(document.IntoElem());
  document.SavePos("start");
  ASSERT_TRUE(document.FindChildElem());
  EXPECT_EQ("name", document.GetChildTagName());
  EXPECT_EQ("A", document.GetChildData());
  EXPECT_TRUE(document.FindChildElem("group"));
  EXPECT_FALSE(document.FindChildElem("name"));
  EXPECT_TRUE(document.RestorePos("start"));
  EXPECT_TRUE(document.FindChildElem("name"));
  EXPECT_TRUE(document.OutOfElem());
  EXPECT_EQ("parameter", document.GetChildTagName());
  ASSERT_TRUE(document.FindChildElem("parameter"));
  EXPECT_EQ("9", document.GetChildAttrib("id"));
  document.IntoElem();
  document.FindChildElem("name");
  EXPECT_EQ("B&C", document.GetChildData());
  EXPECT_FALSE(document.RestorePos("never"));

  const std::string refused[] = {
      "<a><b></a>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      "<!DOCTYPE a SYSTEM \"a.dtd\" [<!ENTITY e \"x\">]><a>&e;</a>",
      "",
      // An attribute value longer than any method file holds (1 MiB), refused before parsing.
      "<xmass><parameter id=\"" + std::string((1 << 20) + 1, '7') + "\"/></xmass>",
  };
  for (const std::string& text : refused) {
    folder.Write("bad.xml", text);
    EXPECT_FALSE(document.Load(folder.File("bad.xml"))) << text;
  }
  EXPECT_FALSE(document.Load(folder.File("missing.xml")));
}

// A method file reads alike in every encoding: the bound on its values holds on the decoded
// characters, never on bytes that only look like markup. Each file holds characters whose bytes,
// in some encodings, read as '<' and '"' in ASCII, then a text of less than 1 Mi characters that
// is longer than 1 MiB in those bytes.
TEST(FastCalibration, NavigatorReadsEveryEncodingAlike)
{
  const std::string tricky = "\u223c\u2122\u6ecb\u25c6";  // UTF-16LE 3C 22 22 21; ISO-2022-JP <"  "!
  const struct {
    const char* encoding;
    std::string name;
  } cases[] = {{"UTF-8", tricky},        {"UTF-16", tricky},         {"UTF-16LE", tricky},  // no byte-order mark
               {"ISO-2022-JP", "\u6ecb\u25c6"}, {"IBM037", "na\u00efve"}};
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><xmass><parameter id=\"" +
                             c.name + "\"><name>" + c.name + std::string(1040000, 'x') + "</name></parameter></xmass>";
    const std::string bytes = encodedAs(text, c.encoding);
    ASSERT_FALSE(bytes.empty());
    folder.Write("doc.xml", bytes);
    CXmlNavigator document;
    ASSERT_TRUE(document.Load(folder.File("doc.xml")));
    ASSERT_TRUE(document.FindElem("xmass"));
    ASSERT_TRUE(document.FindChildElem("parameter"));
    EXPECT_EQ(c.name, document.GetChildAttrib("id"));
  }
}

// What a method file could make the parser build beyond its size is refused before it is built:
// a DOCTYPE with an internal subset (entities of any size) as soon as it is declared, and a long
// value in any encoding, also behind a subset whose processing instruction holds a quote. Each
// load runs in a child whose address space may grow by 256 MiB, and makes less than 64 MiB
// resident, the file's 24 MiB included (such files took 6 to 30 times their size, and an entity
// used 300 times 1.2 GB).
TEST(FastCalibration, NavigatorRefusesWhatWouldCostManyTimesItsSize)
{
  if (kSanitizedBuild) GTEST_SKIP() << "address-space limits cannot be tested under the address sanitizer";
  const std::string mebibyte(std::size_t(1) << 20, 'e');
  std::string references;
  for (int i = 0; i < 300; ++i) references += "&e;";
  const std::string huge(std::size_t(24) << 20, 'v');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"entity of 1 MiB used 300 times", "<!DOCTYPE x [<!ENTITY e \"" + mebibyte + "\">]><x>" + references + "</x>"},
      {"entity in an attribute", "<!DOCTYPE x [<!ENTITY e \"" + mebibyte + "\">]><x a=\"" + references + "\"/>"},
      {"quote in a subset's instruction", "<!DOCTYPE x [<?pi \"?>]><x a=\"" + huge + "\"/>"},
      {"attribute in EBCDIC", encodedAs("<?xml version=\"1.0\" encoding=\"IBM037\"?><x a=\"" + huge + "\"/>", "IBM037")},
      {"text in UTF-16", encodedAs("<?xml version=\"1.0\" encoding=\"UTF-16\"?><x>" + huge.substr(0, 12 << 20) + "</x>", "UTF-16")},
      {"text in UTF-8", "<x><y>" + huge + "</y></x>"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    folder.Write("big.xml", c.bytes);
    const std::string file = folder.File("big.xml");
    // A load that failed for want of memory is a failed load too: the child also tells how much
    // the load made resident (the file's own bytes included).
    const ChildOutcome outcome = runWithHeadroom(std::size_t(256) << 20, [&file] {
      const std::size_t start = residentBytesNow();
      CXmlNavigator document;
      if (document.Load(file)) return 1;
      return peakResidentBytes() - start < (std::size_t(64) << 20) ? 0 : 2;
    });
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << "exited " << outcome.exited << ", code " << outcome.code;
  }
}

// 16 MiB of nodes of four to seven bytes (elements, processing instructions, comments) in a
// method file is refused after a small part of it: the load makes a few megabytes resident beside
// the file's own bytes (such files took 22 to 53 times their size, and were loaded).
TEST(FastCalibration, NavigatorRefusesManySmallNodesEarly)
{
  const std::size_t size = std::size_t(16) << 20;
  TempFolder folder;
  for (const char* shape : {"<a/>", "<?a?>", "<!---->"}) {
    SCOPED_TRACE(shape);
    std::string nodes;
    nodes.reserve(size + 8);
    while (nodes.size() < size) nodes += shape;
    folder.Write("nodes.xml", "<FASTCalib version=\"2\">" + nodes + "</FASTCalib>");
    const std::string file = folder.File("nodes.xml");
    nodes = std::string();
    const child_peak::Outcome outcome = child_peak::run([&file] {
      CXmlNavigator document;
      return document.Load(file) ? 1 : 0;
    });
    EXPECT_EQ(outcome.code, 0);
    if (!kSanitizedBuild) {
      EXPECT_LT(outcome.peakBytes, size + (std::size_t(16) << 20));
    }
  }
}

// A method file of a million children of one element (36 MB) is loaded and walked: the parser's
// list of an element's children grows with the document, within the document's budget (such a
// file was refused between 800,000 and 900,000 children).
TEST(FastCalibration, NavigatorLoadsAMillionChildrenOfOneElement)
{
  const int children = 1000000;
  std::string text = "<FASTCalib version=\"2\">";
  text.reserve(std::size_t(children) * 36 + 64);
  for (int i = 0; i < children; ++i) text += "<OCPCalibrationConstantPlaceholder/>";
  text += "</FASTCalib>";
  TempFolder folder;
  folder.Write("wide.xml", text);
  text = std::string();
  const std::string file = folder.File("wide.xml");
  const child_peak::Outcome outcome = child_peak::run([&file] {
    CXmlNavigator document;
    if (!document.Load(file)) return 1;
    if (!document.FindElem("FASTCalib")) return 2;
    int count = 0;
    while (document.FindChildElem("OCPCalibrationConstantPlaceholder")) ++count;
    return count == children ? 0 : 3;
  });
  EXPECT_EQ(outcome.code, 0) << "1: refused; 2, 3: not walked";
}

TEST(FastCalibration, FileKindFollowsTheExtension)
{
  const struct {
    std::string name;
    bool textForm;
  } cases[] = {{"cal.psd", true},  {"cal.PSD", true}, {"cal.PsD", true}, {"cal.xml", false},
               {"cal", false},     {"cal.psdx", false}, {"cal.fast", false}};
  TempFolder folder;
  for (const auto& c : cases) {
    for (const bool writeText : {true, false}) {
      folder.Write(c.name, writeText ? std::string(kTextFile) : FastXml().Text());
      CalibrationConstantsPtr constants = parentTof();
      const bool read = ReadFASTCalibration(constants, folder.File(c.name), 20.0, 10.0, 1000.0, 0, 100);
      EXPECT_EQ(writeText == c.textForm, read) << c.name << " " << writeText;
      EXPECT_EQ(read ? 6 : 1, constants->GetType());
      std::remove(folder.File(c.name).c_str());
    }
  }
}

TEST(FastCalibration, TextFileRecords)
{
  TempFolder folder;
  folder.Write("cal.psd", kTextFile);
  CalibrationConstantsPtr constants = parentTof();
  ASSERT_TRUE(ReadFASTCalibration(constants, folder.File("cal.psd"), 20.0, 10.0, 1000.0, 0, 100));
  const auto& psd = dynamic_cast<const CPSDCalibrationConstants&>(*constants);
  EXPECT_EQ((std::vector<double>{4.0, 5.0, 6.0}), psd.m_fastCoefficients);
  EXPECT_EQ(1, psd.GetPSDMode());

  const struct {
    std::string text;
    double refFull;
    double urefl;
  } refused[] = {
      {kTextFile, 20.02, 10.0},                           // reference voltage off by 0.02
      {kTextFile, 20.0, 11.0},                            // no record for the voltage
      {"FAST 20.0\n2000000000 1.0 2.0\n", 20.0, 10.0},    // a count beyond the numbers
      {"FAST 20.0\n2 1.0 x 0.0 1 10.0\n", 20.0, 10.0},    // a word where a number belongs
      {"FAST\n", 20.0, 10.0},
  };
  for (const auto& c : refused) {
    folder.Write("bad.psd", c.text);
    CalibrationConstantsPtr tof = parentTof();
    EXPECT_FALSE(ReadFASTCalibration(tof, folder.File("bad.psd"), c.refFull, c.urefl, 1000.0, 0, 100)) << c.text;
    EXPECT_EQ(1, tof->GetType());
  }
  CalibrationConstantsPtr tof = parentTof();
  EXPECT_FALSE(ReadFASTCalibration(tof, folder.File("none.psd"), 20.0, 10.0, 1000.0, 0, 100));
}

TEST(FastCalibration, XmlFileGivesSpcOcpConstants)
{
  TempFolder folder;
  folder.Write("cal.xml", FastXml().Text());
  CalibrationConstantsPtr constants = parentTof();
  ASSERT_TRUE(ReadFASTCalibration(constants, folder.File("cal.xml"), 20.0, 20.0, 1000.0, 0, 100));
  const auto& psd = dynamic_cast<const CPSDCalibrationConstants&>(*constants);
  EXPECT_EQ(2, psd.GetPSDMode());
  EXPECT_EQ(1000.0, psd.m_fastParentMass);
  EXPECT_DOUBLE_EQ(20.0, psd.m_coefficients[0]);

  CalibrationConstantsPtr off = parentTof();
  EXPECT_FALSE(ReadFASTCalibration(off, folder.File("cal.xml"), 20.02, 20.0, 1000.0, 0, 100));
}

TEST(FastCalibration, PointerReplacingBuildersNeedTofConstants)
{
  CalibrationConstantsPtr icr = MakeICRConstants(1024, 4, 2, true, 1.0, 2.0, 3.0, 4.0, 5.0);
  EXPECT_FALSE(MakeLIFT(icr, 1000.0, 0.0, {1.0, 2.0}, 1000.0, 0.0, 0.0, 0, 100));
  EXPECT_FALSE(MakePSDSingleSegment(icr, 20.0, 10.0, 1000.0, 0, 100));
  ASSERT_EQ(3, icr->GetType());
  EXPECT_EQ(4, icr->m_calibMode);
  EXPECT_EQ(1024, dynamic_cast<const CICRCalibrationConstants&>(*icr).m_si);

  CalibrationConstantsPtr lift = parentTof();
  EXPECT_TRUE(MakeLIFT(lift, 1000.0, 0.0, {1.0, 2.0}, 1000.0, 0.0, 0.0, 0, 100));
  EXPECT_EQ(7, lift->GetType());
  EXPECT_EQ(1, lift->Check());
  CalibrationConstantsPtr psd = parentTof();
  EXPECT_TRUE(MakePSDSingleSegment(psd, 20.0, 10.0, 1000.0, 0, 5000));
  EXPECT_EQ(6, psd->GetType());
  EXPECT_EQ(4, MakeLinearConstants(1.0, 2.0)->GetType());
}

TEST(FastCalibration, CalibratorCompatibilityTable)
{
  const struct {
    int id;
    std::vector<int> kinds;
  } accepted[] = {{1, {1, 2}}, {4, {5, 6}}, {5, {255}}, {6, {4}}, {7, {6}}, {10, {6}}};
  for (int id = 0; id <= 12; ++id) {
    for (const int kind : {0, 1, 2, 3, 4, 5, 6, 7, 255}) {
      bool expected = false;
      for (const auto& a : accepted) {
        if (a.id != id) continue;
        for (const int k : a.kinds) expected = expected || k == kind;
      }
      EXPECT_EQ(expected, IsCalibratorCompatible(id, kind)) << id << " " << kind;
    }
  }
}

TEST(FastCalibration, Crc32MatchesTheMpeg2Definition)
{
  CCrc32 crc;
  EXPECT_EQ(0x0376E6E7u, crc.Compute("123456789", 9));
  EXPECT_EQ(0xFFFFFFFFu, crc.Compute("", 0));

  if (!zirido_test::HasPython()) GTEST_SKIP() << "python3 is absent";
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  TempFolder folder;
  folder.Write("data.bin", bytes);
  const std::string code =
      "import sys\n"
      "try:\n"
      "    import crcmod.predefined\n"
      "except ImportError:\n"
      "    sys.exit(3)\n"
      "f = crcmod.predefined.mkCrcFun('crc-32-mpeg')\n"
      "open(sys.argv[2], 'w').write('%08X' % f(open(sys.argv[1], 'rb').read()))\n";
  if (!zirido_test::RunPython(code, {folder.File("data.bin"), folder.File("crc.txt")})) {
    GTEST_SKIP() << "python3 crcmod is absent";
  }
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08X", crc.Compute(bytes.data(), bytes.size()));
  EXPECT_EQ(std::string(expected), folder.Read("crc.txt"));
}

namespace {

// A method file of `parameters` parameter elements of three attributes each (52 bytes each).
std::string parameterFile(int parameters)
{
  std::string text = "<?xml version=\"1.0\"?>\n<method>\n";
  text.reserve(std::size_t(parameters) * 56 + 64);
  for (int i = 0; i < parameters; ++i) {
    text += " <param name=\"P" + std::to_string(100000 + i) + "\" value=\"0.125\" unit=\"V\"/>\n";
  }
  return text + "</method>\n";
}

}  // namespace

// Valid method files of a few megabytes are read, at a few times their size (40,000 parameter
// elements of three attributes, 2.1 MB, were refused), and the load costs in proportion to the
// file.
TEST(FastCalibration, NavigatorLoadsMethodFilesOfAFewMegabytes)
{
  TempFolder folder;
  folder.Write("small.xml", parameterFile(10000));
  folder.Write("large.xml", parameterFile(80000));
  const std::string small = folder.File("small.xml");
  const std::string large = folder.File("large.xml");
  const child_peak::Outcome outcome = child_peak::run([&large] {
    CXmlNavigator document;
    if (!document.Load(large) || !document.FindElem("method")) return 1;
    int count = 0;
    std::string last;
    while (document.FindChildElem("param")) {
      ++count;
      last = document.GetChildAttrib("name") + "=" + document.GetChildAttrib("value") + document.GetChildAttrib("unit");
    }
    return count == 80000 && last == "P179999=0.125V" ? 0 : 2;
  });
  EXPECT_EQ(outcome.code, 0) << "1: refused; 2: not walked";
  const std::size_t size = parameterFile(80000).size();
  if (!kSanitizedBuild) {
    EXPECT_LT(outcome.peakBytes, 5 * size + (std::size_t(16) << 20));
  }
  const double growth = costGrowth(10000, 80000, [&](std::size_t parameters) {
    CXmlNavigator document;
    EXPECT_TRUE(document.Load(parameters == 10000 ? small : large));
  });
  EXPECT_LT(growth, linearGrowthBound(10000, 80000));
}

// A text is one node however it is escaped: a method file whose one text is escaped XML
// (1.7 MB) is read, and the text comes back unescaped.
TEST(FastCalibration, NavigatorReadsAnEscapedTextAsOneNode)
{
  std::string escaped;
  for (int i = 0; i < 170000; ++i) escaped += "&lt;a/&gt;";
  TempFolder folder;
  folder.Write("note.xml", "<FASTCalib><Note>" + escaped + "</Note></FASTCalib>");
  CXmlNavigator document;
  ASSERT_TRUE(document.Load(folder.File("note.xml"))) << document.LoadError();
  ASSERT_TRUE(document.FindElem("FASTCalib"));
  ASSERT_TRUE(document.FindChildElem("Note"));
  const std::string text = document.GetChildData();
  EXPECT_EQ(text.size(), 170000u * 4);
  EXPECT_EQ(text.substr(0, 8), "<a/><a/>");
}

// A calibration file the reader refuses by its bounds is told, naming the file and the bound,
// so that no other calibration takes its place silently; a file that is only missing or does
// not match tells nothing.
TEST(FastCalibration, ARefusedCalibrationFileIsTold)
{
  std::string nodes;
  while (nodes.size() < (std::size_t(1) << 20)) nodes += "<a/>";
  FastXml fast;
  std::string text = fast.Text();
  text.insert(text.find("<URefFull>"), nodes);
  TempFolder folder;
  folder.Write("refused.xml", text);
  folder.Write("valid.xml", fast.Text());
  CalibrationConstantsPtr constants = parentTof();
  std::string refusal;
  EXPECT_FALSE(ReadFASTCalibration(constants, folder.File("refused.xml"), 20.0, 10.0, 1000.0, 0, 100, &refusal));
  EXPECT_NE(refusal.find(folder.File("refused.xml") + ": line 3, col "), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("the document holds more nodes than its size allows"), std::string::npos) << refusal;
  refusal.clear();
  EXPECT_FALSE(ReadFASTCalibration(constants, folder.File("missing.xml"), 20.0, 10.0, 1000.0, 0, 100, &refusal));
  EXPECT_FALSE(ReadFASTCalibration(constants, folder.File("valid.xml"), 30.0, 10.0, 1000.0, 0, 100, &refusal));
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(ReadFASTCalibration(constants, folder.File("valid.xml"), 20.0, 10.0, 1000.0, 0, 100, &refusal));
}

// A FAST calibration file that names its DTD (SYSTEM or PUBLIC), as the instrument writes it,
// is read and gives the plain file's constants; the DTD is never loaded: one that would break
// the read if it were (not a DTD at all), or one on a port where nothing answers, changes nothing.
TEST(FastCalibration, AFileNamingItsDtdIsReadWithoutTheDtd)
{
  TempFolder folder;
  folder.Write("FASTCalib.dtd", "this is no DTD <!ELEMENT");
  const std::string plain = FastXml().Text();
  const std::string body = plain.substr(plain.find("<FASTCalib "));
  const std::string declaration = "<?xml version=\"1.0\"?>\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"SYSTEM", declaration + "<!DOCTYPE FASTCalib SYSTEM \"FASTCalib.dtd\">\n" + body},
      {"PUBLIC", declaration + "<!DOCTYPE FASTCalib PUBLIC \"-//Instrument//DTD FAST Calibration//EN\" "
                               "\"FASTCalib.dtd\">\n" + body},
      {"remote", declaration + "<!DOCTYPE FASTCalib SYSTEM \"http://127.0.0.1:9/FASTCalib.dtd\">\n" + body},
      {"no identifier", declaration + "<!DOCTYPE FASTCalib>\n" + body},
  };
  folder.Write("plain.xml", plain);
  CalibrationConstantsPtr expected = parentTof();
  ASSERT_TRUE(ReadFASTCalibration(expected, folder.File("plain.xml"), 20.0, 20.0, 1000.0, 0, 100));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("cal.xml", c.text);
    CXmlNavigator document;
    ASSERT_TRUE(document.Load(folder.File("cal.xml"))) << document.LoadError();
    CXMLFASTCalib file;
    ASSERT_TRUE(file.Read(folder.File("cal.xml")));
    std::vector<double> spc;
    EXPECT_TRUE(file.GetSPCConstants(spc));
    EXPECT_EQ((std::vector<double>{1.0, 0.5, 0.25, 0.125, 0.0625}), spc);
    CalibrationConstantsPtr constants = parentTof();
    std::string refusal;
    ASSERT_TRUE(ReadFASTCalibration(constants, folder.File("cal.xml"), 20.0, 20.0, 1000.0, 0, 100, &refusal))
        << refusal;
    EXPECT_EQ(refusal, "");
    EXPECT_TRUE(constants->IsEqual(*expected));
  }
}

// The bound on a value counts characters, as the files' texts are read: a text of 600,000
// characters beyond the Basic Multilingual Plane (1.2 million UTF-16 units) is read, and so is
// one of 1 Mi such characters; one character more than 1 Mi is refused, in an attribute alike.
TEST(FastCalibration, NavigatorBoundsValuesInCharacters)
{
  const std::string emoji = "\xf0\x9f\x94\xac";  // U+1F52C, two UTF-16 units
  const auto repeated = [&](std::size_t count) {
    std::string text;
    text.reserve(count * emoji.size());
    for (std::size_t i = 0; i < count; ++i) text += emoji;
    return text;
  };
  const std::size_t mebi = std::size_t(1) << 20;
  TempFolder folder;
  for (const std::size_t count : {std::size_t(600000), mebi}) {
    SCOPED_TRACE(count);
    const std::string text = repeated(count);
    folder.Write("text.xml", "<FASTCalib><Note>" + text + "</Note></FASTCalib>");
    CXmlNavigator document;
    ASSERT_TRUE(document.Load(folder.File("text.xml"))) << document.LoadError();
    ASSERT_TRUE(document.FindElem("FASTCalib"));
    ASSERT_TRUE(document.FindChildElem("Note"));
    EXPECT_EQ(document.GetChildData(), text);
    folder.Write("attribute.xml", "<FASTCalib note=\"" + text + "\"/>");
    ASSERT_TRUE(document.Load(folder.File("attribute.xml"))) << document.LoadError();
  }
  const std::string over = repeated(mebi) + "x";
  folder.Write("text.xml", "<FASTCalib><Note>" + over + "</Note></FASTCalib>");
  CXmlNavigator document;
  EXPECT_FALSE(document.Load(folder.File("text.xml")));
  EXPECT_TRUE(document.Refused());
  folder.Write("attribute.xml", "<FASTCalib note=\"" + over + "\"/>");
  EXPECT_FALSE(document.Load(folder.File("attribute.xml")));
  EXPECT_TRUE(document.Refused());
}
