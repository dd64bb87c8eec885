/*
 * Checks the XML form of the processing options: what save writes, what load accepts and which
 * error a bad document gives. Most documents are made by editing one known default document and
 * are read through loadText, which names the folder of schemas to validate against. The kind of
 * error tells where a document failed: 0x80040832 for one that is not valid, an assertion text for
 * a bad attribute, a setter's own HRESULT for a bad value. Further tests cover the schema folder
 * itself and the choice between XML and text by the first byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eng/proc_opts.h"
#include "options_test_support.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/file_path.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "run_program.h"
#include "xml_utils/writer.h"

namespace {

using raxoeng::ProcOpts;
using raxoeng::optionScanType;

// Has to stand before kDefaultDocument, whose initializer reads it: within one source file such
// objects are initialized in the order of their definitions.
const std::string kNs = "http://www.halvorn.com/xmlns/schema/raxo_proc_opts_1";

// The exact text that save gives for default options, tabs and element order included. It is also
// the base of the edited documents, so a change here can move the line number that the
// invalid-document test expects, or remove a text that replaced looks for.
const std::string kDefaultDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<processingOptions xmlns=\"" + kNs + "\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" majorVersion=\"1\" "
    "minorVersion=\"1\" xsi:schemaLocation=\"" + kNs + " " + kNs + "/raxo_proc_opts_1.xsd\">\n"
    "\t<scanOptions level=\"1\">\n"
    "\t\t<uncentroidingHalfWidth>0.2</uncentroidingHalfWidth>\n"
    "\t\t<uncentroidingPointsPerDa>10</uncentroidingPointsPerDa>\n"
    "\t\t<regriddingPointsPerDa>10</regriddingPointsPerDa>\n"
    "\t\t<aggregationMethod>sum</aggregationMethod>\n"
    "\t\t<minPeakCount>1</minPeakCount>\n"
    "\t\t<maxPeakCharge>1</maxPeakCharge>\n"
    "\t</scanOptions>\n"
    "\t<scanOptions level=\"2\">\n"
    "\t\t<uncentroidingHalfWidth>0.2</uncentroidingHalfWidth>\n"
    "\t\t<uncentroidingPointsPerDa>10</uncentroidingPointsPerDa>\n"
    "\t\t<regriddingPointsPerDa>10</regriddingPointsPerDa>\n"
    "\t\t<aggregationMethod>timedomain</aggregationMethod>\n"
    "\t\t<minPeakCount>10</minPeakCount>\n"
    "\t\t<maxPeakCharge>2</maxPeakCharge>\n"
    "\t\t<usePrecursorAsMaxCharge>false</usePrecursorAsMaxCharge>\n"
    "\t\t<precursorChargeSources>\n"
    "\t\t\t<file priority=\"0\"/>\n"
    "\t\t\t<surveyScan priority=\"1\"/>\n"
    "\t\t</precursorChargeSources>\n"
    "\t\t<precursorDefaultCharges>2 3</precursorDefaultCharges>\n"
    "\t\t<redeterminePrecursorMZ>false</redeterminePrecursorMZ>\n"
    "\t\t<precursorMZTolerance>3</precursorMZTolerance>\n"
    "\t\t<ignoreSingleChargedPrecursor>false</ignoreSingleChargedPrecursor>\n"
    "\t</scanOptions>\n"
    "\t<timeDomainOptions>\n"
    "\t\t<minPrecursorMass>500</minPrecursorMass>\n"
    "\t\t<maxPrecursorMass>5000</maxPrecursorMass>\n"
    "\t\t<precursorGroupingTolerance>1</precursorGroupingTolerance>\n"
    "\t\t<maxIntermediateScans>1</maxIntermediateScans>\n"
    "\t\t<minScansInGroup>1</minScansInGroup>\n"
    "\t</timeDomainOptions>\n"
    "\t<peakSelectionOptions>\n"
    "\t\t<filteringThreshold>0.7</filteringThreshold>\n"
    "\t\t<minFilteringPeakMZ>50</minFilteringPeakMZ>\n"
    "\t\t<maxFilteringPeakMZ>100000</maxFilteringPeakMZ>\n"
    "\t\t<filteringMinSNRatio>10</filteringMinSNRatio>\n"
    "\t\t<minPeakWidth>0.01</minPeakWidth>\n"
    "\t\t<expectedPeakWidth>0.1</expectedPeakWidth>\n"
    "\t\t<maxPeakWidth>1</maxPeakWidth>\n"
    "\t\t<maxIterations>500</maxIterations>\n"
    "\t\t<rejectWidthOutliers>false</rejectWidthOutliers>\n"
    "\t\t<baselineCorrection>false</baselineCorrection>\n"
    "\t</peakSelectionOptions>\n"
    "</processingOptions>\n";

// The folder is given as a narrow string and widened as UTF-8 before it becomes a path.
PAL::FilePath schemaFolder()
{
  return PAL::FilePath(PAL::fromUtf8(std::string(HALVORN_BIN_DIR) + "/schemas"),
                       PAL::FilePath::kNameSpacePosix);
}

// Changes the first match only, which matters for elements that occur under both scan levels. A
// text that is not found fails the test; otherwise the unedited document would be loaded and the
// case would check nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string saved(const ProcOpts& options)
{
  std::ostringstream out;
  options.save(out, {}, {});
  return out.str();
}

// The default folder is worked out at each call that leaves it out. An empty log means that the
// load runs without an event socket.
void loadText(ProcOpts& options, const std::string& text,
              const PAL::SmartPtr<PAL::EventSocket>& log = {},
              const PAL::FilePath& folder = schemaFolder())
{
  std::istringstream in(text);
  options.load(in, folder, log, {});
}

// ProcOpts looks at the registry, so each test gets a folder named after it before it builds any
// options.
class ProcOptsXml : public ::testing::Test {
protected:
  void SetUp() override
  {
    optest::useOwnRegistry(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
};

// An exit status of 0 counts as installed; with any other result the validator test is skipped,
// not failed.
bool haveXmllint()
{
  return runProgram({"xmllint", "--version"}) == 0;
}

TEST_F(ProcOptsXml, DefaultOptionsGiveTheDocumentAndReadBackEqual)
{
  const ProcOpts defaults;
  const std::string document = saved(defaults);
  EXPECT_EQ(document, kDefaultDocument);
  ProcOpts loaded;
  // A value other than the default, so that the equality below shows that the load set it back and
  // did not just leave the object alone.
  loaded.setRejectWidthOutliers(true);
  loadText(loaded, document);
  EXPECT_TRUE(loaded == defaults);
}

// Two documents are validated, one of each minor version: the peak charge 9 raises the second to
// version 2, and it also has a single charge source.
TEST_F(ProcOptsXml, SavedDocumentIsValidForAnIndependentValidator)
{
  if (!haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  ProcOpts options;
  options.setMaxPeakCharge(optionScanType(1), 9);
  options.setPrecursorChargeSources(optionScanType(2), {1});
  // The process id keeps test programs that run side by side from writing to the same file.
  const std::string file = std::string(HALVORN_TEST_TMP) + "/proc-opts-" +
                           std::to_string(::getpid()) + ".xml";
  for (const std::string& document : {saved(ProcOpts()), saved(options)}) {
    { std::ofstream(file, std::ios::binary) << document; }
    // The stream above is a temporary, so the file is closed before xmllint opens it. The option
    // --nonet keeps the validator from fetching anything over the network.
    EXPECT_EQ(runProgram({"xmllint", "--noout", "--nonet", "--schema",
                          std::string(HALVORN_BIN_DIR) + "/schemas/raxo_proc_opts_1.xsd", file}),
              0);
  }
  std::filesystem::remove(file);
}

// Minor version 1 covers charges up to 8. A 9 calls for version 2, whether it is the maximum peak
// charge or one of the default precursor charges, so the two are tried on separate objects. The
// version 2 document must also read back.
TEST_F(ProcOptsXml, MinorVersionFollowsTheCharges)
{
  ProcOpts options;
  options.setMaxPeakCharge(optionScanType(1), 8);
  EXPECT_EQ(options.schemaMinorVersion(), 1);
  options.setMaxPeakCharge(optionScanType(1), 9);
  EXPECT_NE(saved(options).find("minorVersion=\"2\""), std::string::npos);
  ProcOpts charges;
  charges.setPrecursorDefaultChargeRange(optionScanType(2), 2, 9);
  EXPECT_EQ(charges.schemaMinorVersion(), 2);
  ProcOpts loaded;
  loadText(loaded, saved(charges));
  EXPECT_TRUE(loaded == charges);
}

// Picks values that a careless number format or a fixed order would lose: 15 significant digits, a
// width of 0.000001, the source order 1 before 0, and default charges with gaps up to the limit of
// 40.
TEST_F(ProcOptsXml, NonDefaultValuesRoundTrip)
{
  ProcOpts options;
  const auto msms = optionScanType(2);
  options.setPrecursorChargeSources(msms, {1, 0});
  options.setPrecursorDefaultCharges(msms, {1, 4, 40});
  options.setUncentroidingHalfWidth(optionScanType(1), 0.123456789012345);
  options.setPeakWidthRange(0.000001, 0.5, 1000);
  options.setAggregationMethod(msms, 0);
  options.setIgnoreSingleChargedPrecursor(msms, true);
  options.setBaselineCorrection(true);
  ProcOpts loaded;
  loadText(loaded, saved(options));
  EXPECT_TRUE(loaded == options);
  options.setPrecursorChargeSources(msms, {});
  // The object still holds the sources 1 and 0 from the first load, so the empty list in the
  // document must replace them rather than leave them.
  loadText(loaded, saved(options));
  EXPECT_TRUE(loaded.precursorChargeSources(msms).empty());
}

// With false as its second argument writeXml leaves out the schema location, as fits an element
// inside another document; the document that save writes has it.
TEST_F(ProcOptsXml, EmbeddedElementHasNoSchemaLocation)
{
  std::ostringstream out;
  {
    xmlu::XmlWriter writer(out);
    ProcOpts().writeXml(writer, false, {}, {});
  }
  EXPECT_EQ(out.str().find("schemaLocation"), std::string::npos);
  EXPECT_NE(saved(ProcOpts()).find("xsi:schemaLocation"), std::string::npos);
}

TEST_F(ProcOptsXml, InvalidDocumentFailsWithItsErrorAndAnErrorEvent)
{
  PAL::RecordingEventHandler recorder;
  ProcOpts options;
  const ProcOpts before = options;
  const std::string invalid =
      replaced(kDefaultDocument, "\t\t<minScansInGroup>1</minScansInGroup>\n", "");
  EXPECT_EQ(optest::appErrorOf([&] { loadText(options, invalid, recorder.socket()); }),
            int32_t(0x80040832));
  EXPECT_TRUE(options == before);
  bool found = false;
  for (const auto& event : recorder.events()) {
    const auto* log = dynamic_cast<const PAL::LogEvent*>(event.get());
    // Other events may be recorded as well. The loop passes over anything that is not a log event
    // with this message id, and the flag shows afterwards that the wanted one was there.
    if (log == nullptr || log->message().id() != 0xCC040001u) continue;
    found = true;
    EXPECT_EQ(log->level(), 1);
    // Ends the test here if the count is wrong, since the lines below index all three arguments.
    ASSERT_EQ(log->message().arguments().size(), 3u);
    EXPECT_FALSE(log->message().arguments()[0].empty());
    EXPECT_EQ(log->message().arguments()[1], L"33") << "line of </timeDomainOptions>";
    EXPECT_NE(log->message().arguments()[2], L"0");
  }
  EXPECT_TRUE(found);
  // Without a socket the read fails the same way.
  EXPECT_EQ(optest::appErrorOf([&] { loadText(options, "<processingOptions/>"); }),
            int32_t(0x80040832));
  EXPECT_EQ(optest::appErrorOf([&] { loadText(options, "<not xml"); }), int32_t(0x80040832));
}

// The count of 0 is refused by the range check, hence 0x8004041B and not the error of an invalid
// document. By then level 1 may already have been read with its 5, which must not show in the
// options. The 77 makes sure that they are not simply put back to their defaults.
TEST_F(ProcOptsXml, FailedLoadLeavesTheOptionsUnchanged)
{
  ProcOpts options;
  options.setMaxIterations(77);
  const ProcOpts before = options;
  // The first level reads well; the second fails on a value out of range.
  std::string document = replaced(kDefaultDocument, "<minPeakCount>1</minPeakCount>",
                                  "<minPeakCount>5</minPeakCount>");
  document = replaced(document, "<minPeakCount>10</minPeakCount>",
                      "<minPeakCount>0</minPeakCount>");
  EXPECT_EQ(optest::appErrorOf([&] { loadText(options, document); }), int32_t(0x8004041B));
  EXPECT_TRUE(options == before);
}

// These documents give an assertion text instead of the 0x80040832 of an invalid document. Level 3
// is refused in a document although a scan type of level 3 is accepted by the getters and setters,
// where it shares the options of level 2.
TEST_F(ProcOptsXml, HandlerChecks)
{
  struct Case {
    std::string from, to;
    std::wstring assertion;
  };
  const std::vector<Case> cases = {
      {"majorVersion=\"1\"", "majorVersion=\"2\"", L"Unsupported schema version"},
      {"minorVersion=\"1\"", "minorVersion=\"3\"", L"Unsupported schema version"},
      {"minorVersion=\"1\"", "", L"minorVersion attribute missing"},
      {"<scanOptions level=\"1\">", "<scanOptions level=\"3\">", L"Bad value for level attribute"},
      {"<surveyScan priority=\"1\"/>", "<surveyScan priority=\"0\"/>",
       L"Duplicate charge source priority"},
  };
  for (const Case& c : cases) {
    ProcOpts options;
    // Each row starts again from the unedited document, so exactly one place is wrong.
    const std::string document = replaced(kDefaultDocument, c.from, c.to);
    EXPECT_EQ(optest::assertTextOf([&] { loadText(options, document); }), c.assertion) << c.to;
  }
  ProcOpts options;
  // Two file elements with the priorities 0 and 1 clash by source, not by priority. The result is
  // the same HRESULT that the setter gives for the sources 0, 0.
  EXPECT_EQ(optest::appErrorOf([&] {
              loadText(options, replaced(kDefaultDocument, "<surveyScan priority=\"1\"/>",
                                         "<file priority=\"1\"/>"));
            }),
            int32_t(0x8004041D));
}

// Sources are sorted by rising priority, and gaps are allowed: file at 2 comes before surveyScan
// at 5, which gives 0, 1 although the elements stand the other way round. That is the default
// order, so the final comparison also shows that the unknown element changed nothing.
TEST_F(ProcOptsXml, PrioritiesOrderTheSourcesAndUnknownElementsAreIgnored)
{
  std::string document =
      replaced(kDefaultDocument,
               "\t\t\t<file priority=\"0\"/>\n\t\t\t<surveyScan priority=\"1\"/>\n",
               "\t\t\t<surveyScan priority=\"5\"/>\n\t\t\t<file priority=\"2\"/>\n");
  document = replaced(document, "\t\t<ignoreSingleChargedPrecursor>",
                      "\t\t<allowMultiPrecursorCharges>true</allowMultiPrecursorCharges>\n"
                      "\t\t<ignoreSingleChargedPrecursor>");
  ProcOpts options;
  // Starts from sources other than the default; otherwise the checks below would hold even if the
  // load passed over the list.
  options.setPrecursorChargeSources(optionScanType(2), {1});
  loadText(options, document);
  EXPECT_EQ(options.precursorChargeSources(optionScanType(2)), (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(options == ProcOpts());
}

TEST_F(ProcOptsXml, DoctypeAndExternalEntitiesAreRefused)
{
  // Cuts off the first line, the XML declaration, because a DOCTYPE has to stand between the
  // declaration and the root element.
  const std::string body = kDefaultDocument.substr(kDefaultDocument.find('\n') + 1);
  // A bare DOCTYPE declares and loads nothing; one with an internal or external subset
  // is refused before any of it is read.
  const std::vector<std::string> documents = {
      "<?xml version=\"1.0\"?>\n<!DOCTYPE processingOptions [<!ENTITY x \"0.7\">]>\n" +
          replaced(body, ">0.7<", ">&x;<"),
      "<?xml version=\"1.0\"?>\n<!DOCTYPE processingOptions [<!ENTITY x SYSTEM "
      "\"file:///etc/hostname\">]>\n" + replaced(body, ">0.7<", ">&x;<"),
      "<?xml version=\"1.0\"?>\n<!DOCTYPE processingOptions SYSTEM \"http://127.0.0.1:9/x.dtd\">\n" +
          body,
  };
  // The first two documents take the filtering threshold from an entity; if it were expanded in
  // the first, the value would be the usual 0.7 and the load would succeed. The third leaves all
  // values alone, so its external subset is what makes it fail.
  for (const std::string& document : documents) {
    // A recorder for each document, so that an event from one cannot satisfy the check for the
    // next.
    PAL::RecordingEventHandler recorder;
    ProcOpts options;
    EXPECT_EQ(optest::appErrorOf([&] { loadText(options, document, recorder.socket()); }),
              int32_t(0x80040832))
        << document.substr(0, 140);
    EXPECT_FALSE(recorder.logMessageIds().empty());
  }
}

TEST_F(ProcOptsXml, SchemasComeOnlyFromTheSchemaFolder)
{
  ProcOpts options;
  // An empty folder means the system's own schema folder.
  EXPECT_NO_THROW(loadText(options, kDefaultDocument, {}, PAL::FilePath()));
  // A folder without the schemas has nothing to validate against: the document fails,
  // nothing is fetched from the namespace's host.
  const std::string empty = std::string(HALVORN_TEST_TMP) + "/no-schemas-" +
                            std::to_string(::getpid());
  // Here the path is given and the folder behind it is empty, unlike the empty path above.
  std::filesystem::create_directories(empty);
  EXPECT_EQ(optest::appErrorOf([&] {
              loadText(options, kDefaultDocument, {},
                       PAL::FilePath(PAL::fromUtf8(empty), PAL::FilePath::kNameSpacePosix));
            }),
            int32_t(0x80040832));
  std::filesystem::remove_all(empty);
}

// The schema folder is read under its own name, whatever bytes it holds: a '\\' is part of a
// name, and "#", "?", "%" and blanks are escaped in the URLs that the schemas' imports are
// resolved against, so that they name that very folder.
TEST_F(ProcOptsXml, ASchemaFolderOfAnyNameIsRead)
{
  const std::string root = std::string(HALVORN_TEST_TMP) + "/schema-names-" + std::to_string(::getpid());
  // Unescaped in a URL, h#x would end at the h and q?x at the q, while pct%23 would be decoded to
  // pct#. The byte 0xE9 on its own is not valid UTF-8, and the name with a leading dash could pass
  // for an option.
  for (const std::string name : {"a\\b", "h#x", "q?x", "pct%23", "blank ", "caf\xE9", "-dash"}) {
    SCOPED_TRACE(name);
    const std::string folder = root + "/" + name;
    std::filesystem::create_directories(folder);
    // Copies the whole folder, since a schema's imports are looked for beside it.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(HALVORN_BIN_DIR) + "/schemas"))
      std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
    ProcOpts options;
    // A result of 0 means that no AppError was thrown. The path goes through fileNameToWide
    // instead of fromUtf8 because one of the names is not UTF-8.
    EXPECT_EQ(optest::appErrorOf([&] {
                loadText(options, kDefaultDocument, {},
                         PAL::FilePath(PAL::fileNameToWide(folder), PAL::FilePath::kNameSpacePosix));
              }),
              0);
  }
  std::filesystem::remove_all(root);
}

// An empty input has an error of its own. A leading '@' selects the text form for good: the
// malformed header gives that form's error 0x8004082A, not the 0x80040832 of a document that is no
// XML.
TEST_F(ProcOptsXml, FirstByteChoosesTheForm)
{
  ProcOpts options;
  EXPECT_EQ(optest::appErrorOf([&] { loadText(options, ""); }), int32_t(0x80040430));
  EXPECT_EQ(optest::appErrorOf([&] { loadText(options, "@not the text form"); }),
            int32_t(0x8004082A));
  // A byte-order mark starts an options document.
  EXPECT_NO_THROW(loadText(options, "\xEF\xBB\xBF" + kDefaultDocument));
}

}  // namespace
