// The Zirido plug-in's exports and data-source objects over the fake READ reader: opening,
// the scan table with its survey scans and XMASS rules, header texts and spectra.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/read_creator_registry.h"
#include "app_failure.h"
#include "ds/datasource_intf_factory.h"
#include "fake_analysis.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "zirido_test_support.h"

using namespace raxoeng;
using zirido_fake::FakeAnalysisRecord;
using zirido_fake::FakeSpectrumRecord;

namespace {

// Runs the three factory exports, for XMASS, YEP and BAF, against a fake reader instead of real
// instrument data. A test builds an analysis record from scan(), zoom() and analysisOf(), makes it
// the current fake analysis, and opens a small directory in the temporary folder whose file names
// select the format. It then compares the scan table, the object's answers, the caught failure or
// the recorded log events with fixed values. The reader slots, the current fake analysis and the
// list of paths given to the reader live outside the fixture, so SetUp has to restore the slots
// and clear the list, and the analysis has to be set before opening.
constexpr uint32_t kNone = kUnknownScanId;

// Holds the compared parts of a log event by value, so a test can check them without the event
// objects.
struct Logged {
  uint32_t id;
  int32_t level;
  std::vector<std::wstring> arguments;
};

std::vector<Logged> logged(const PAL::RecordingEventHandler& handler)
{
  std::vector<Logged> out;
  for (const auto& event : handler.events()) {
    // Events of other types are passed over, so sizes and indexes in the tests count log events
    // alone.
    if (const auto* log = dynamic_cast<const PAL::LogEvent*>(event.get()))
      out.push_back({log->message().id(), log->level(), log->message().arguments()});
  }
  return out;
}

// The two profile intensities add up to 7, the header intensity the survey test expects. The
// number of precursor masses decides the MS level: none gives level 1, two give level 3. Polarity
// 0 reads as positive, 1 as negative, and 255 stands for a spectrum that has none.
FakeSpectrumRecord scan(std::vector<double> precursors = {}, int polarity = 0)
{
  FakeSpectrumRecord record;
  record.precursorMasses = std::move(precursors);
  record.polarity = polarity;
  record.profileMasses = {100.0, 200.0};
  record.profileIntensities = {3.0, 4.0};
  return record;
}

FakeSpectrumRecord zoom()
{
  FakeSpectrumRecord record = scan();
  // Key 7 is the id the tests give to the "Mass Range Mode" definition, and value 1 is the one
  // they map to "Std/Maximum". No definition in these tests uses key 3, so the lookup has to pick
  // the right entry.
  record.intValues = {{3, 5}, {7, 1}};
  return record;
}

// Numbers the spectra from 1 by position and spaces them 10 apart in time, overwriting whatever
// the records held. The third spectrum gets number 3 and time 30, which is why expected ids and
// retention times can be computed from the index.
FakeAnalysisRecord analysisOf(std::vector<FakeSpectrumRecord> spectra)
{
  FakeAnalysisRecord analysis;
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    spectra[i].number = static_cast<int>(i + 1);
    spectra[i].time = 10.0 * static_cast<double>(i + 1);
  }
  analysis.spectra = std::move(spectra);
  return analysis;
}

// A mass-range definition whose one permitted value is (value, text).
ZDAL::AIDA::ParameterDefinitionData<int> massRangeMode(int value, const std::string& text)
{
  // The id has to match the key in the spectrum's intValues, and the group and name are the same
  // as in the zoom scan test, which sets its permitted values from one string instead.
  ZDAL::AIDA::ParameterDefinitionData<int> definition(7, "Mass Range Mode");
  ZDAL::AIDA::PermittedValueList<int> list = {{value, text}};
  definition.SetGroup("acquisition");
  definition.SetPermittedValues(list);
  return definition;
}

using Export = DataSourceIntfFactory* (*)(unsigned, const EventSocketPtr&);

class ZodiPluginTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // All slots are filled again before each test, because one test empties them and a failed
    // ASSERT there would return before it puts the reader back.
    ZDAL::AIDA::XmassReadCreatorSlot() = zirido_fake::CreateFakeAcquiredData;
    ZDAL::AIDA::BafReadCreatorSlot() = zirido_fake::CreateFakeAcquiredData;
    ZDAL::AIDA::YepReadCreatorSlot() = zirido_fake::CreateFakeAcquiredData;
    // The list grows with every reader created, so tests that count its entries need it to start
    // empty.
    zirido_fake::ClearFakeCreatorPaths();
  }

  std::unique_ptr<DataSourceIntf> create(Export exported)
  {
    // The factory stays a plain pointer and is not deleted here: repeated calls of an export hand
    // out the same one. The object it creates belongs to the caller.
    DataSourceIntfFactory* factory = exported(kInterfaceVersion, EventSocketPtr());
    EXPECT_NE(factory, nullptr);
    return std::unique_ptr<DataSourceIntf>(factory->createIntf());
  }

  // An analysis directory below the temporary folder holding the given files.
  std::string directory(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files)
  {
    // The directory has to exist before the files are written into it. It may be there already,
    // since loops open "baf" several times in one test; the files are then simply written again.
    const std::string path = folder.File(name);
    ::mkdir(path.c_str(), 0700);
    for (const auto& [file, text] : files) folder.Write(name + "/" + file, text);
    return path;
  }

  ScanTable openBaf(DataSourceIntf& intf, const FakeAnalysisRecord& analysis)
  {
    // The record has to be current before open() runs, because the scan table that open() returns
    // is built from it.
    zirido_fake::SetFakeAnalysis(analysis);
    return intf.open(PAL::fromUtf8(directory("baf", {{"analysis.baf", ""}})), 1, OpenParams(), handler.socket(),
                     ProgressPtr());
  }

  ScanTable openXmass(DataSourceIntf& intf, const FakeAnalysisRecord& analysis, const std::string& sptype,
                      const OpenParams& params = OpenParams())
  {
    zirido_fake::SetFakeAnalysis(analysis);
    std::vector<std::pair<std::string, std::string>> files = {{"fid", ""}};
    // An empty sptype leaves the SPTYPE file out altogether, which is how the test for the missing
    // file gets its directory.
    if (!sptype.empty()) files.emplace_back("SPTYPE", sptype);
    return intf.open(PAL::fromUtf8(directory("xmass", files)), 1, params, handler.socket(), ProgressPtr());
  }

  zirido_test::TempFolder folder;
  // Collects events from all opens of a test that go through openBaf or openXmass. Tests with
  // several opens therefore search it by id, and those that need an exact count use a handler of
  // their own.
  PAL::RecordingEventHandler handler;
};

}  // namespace

// ---- Exports ---------------------------------------------------------------------------------

TEST_F(ZodiPluginTest, ExportsRefuseOtherVersions)
{
  for (Export exported : {ds_zirido_xmass_get_intf_factory, ds_zirido_yep_get_intf_factory, ds_zirido_baf_get_intf_factory}) {
    // Without a listener the refusal still has to return null, with nowhere to report to.
    EXPECT_EQ(exported(13, EventSocketPtr()), nullptr);
    // A fresh handler for each export keeps the expected count at one event.
    PAL::RecordingEventHandler events;
    EXPECT_EQ(exported(13, events.socket()), nullptr);
    const std::vector<Logged> sent = logged(events);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0xCC020000u);
    EXPECT_EQ(sent[0].level, 1);
    EXPECT_EQ(sent[0].arguments, (std::vector<std::wstring>{L"Zirido ZODI"}));
  }
  DataSourceIntfFactory* yep = ds_zirido_yep_get_intf_factory(14, EventSocketPtr());
  ASSERT_NE(yep, nullptr);
  // The same pointer on a second call shows that the caller does not own the factory.
  EXPECT_EQ(ds_zirido_yep_get_intf_factory(14, EventSocketPtr()), yep);
}

TEST_F(ZodiPluginTest, ExportWithoutItsReaderSaysWhichSupportIsMissing)
{
  const struct {
    Export exported;
    // A reference member, so assigning through the const entry below changes the registered
    // creator itself and not a copy.
    ZDAL::AIDA::ReadCreator& slot;
    const wchar_t* support;
  } cases[] = {{ds_zirido_baf_get_intf_factory, ZDAL::AIDA::BafReadCreatorSlot(), L"baf support"},
               {ds_zirido_xmass_get_intf_factory, ZDAL::AIDA::XmassReadCreatorSlot(), L"xmass support"},
               {ds_zirido_yep_get_intf_factory, ZDAL::AIDA::YepReadCreatorSlot(), L"yep support"}};
  for (const auto& entry : cases) {
    // The version passed is the accepted 14, so an empty slot is the one reason left for the
    // refusal.
    entry.slot = nullptr;
    EXPECT_EQ(entry.exported(14, EventSocketPtr()), nullptr);
    PAL::RecordingEventHandler events;
    EXPECT_EQ(entry.exported(14, events.socket()), nullptr);
    const std::vector<Logged> sent = logged(events);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0xCC020001u);
    EXPECT_EQ(sent[0].level, 1);
    EXPECT_EQ(sent[0].arguments, (std::vector<std::wstring>{L"Zirido ZODI", entry.support}));
    // Puts the reader back, so that the next entry runs with just its own slot empty.
    entry.slot = zirido_fake::CreateFakeAcquiredData;
  }
}

// ---- Opening ---------------------------------------------------------------------------------

TEST_F(ZodiPluginTest, OpenParametersOnlyForXmass)
{
  OpenParams params;
  params.flags = OpenParams::kPrecursorChargeSet;
  params.precursorCharge = 2;
  for (Export exported : {ds_zirido_yep_get_intf_factory, ds_zirido_baf_get_intf_factory}) {
    auto intf = create(exported);
    // The path does not exist, yet the expected code is the one for parameters and not the
    // 0x80040802 of a missing file: the parameters are checked before the path.
    const Failure failure = failureOf([&] { intf->open(L"/no/such/path", 1, params, EventSocketPtr(), ProgressPtr()); });
    EXPECT_EQ(failure.hresult, 0x8004081Bu);
    EXPECT_EQ(failure.messageId, 0xC802001Bu);
  }
  auto xmass = create(ds_zirido_xmass_get_intf_factory);
  // The same parameters are accepted here, and the line end after "tof" does not disturb the type.
  EXPECT_EQ(openXmass(*xmass, analysisOf({scan()}), "tof\n", params)->size(), 1u);
}

TEST_F(ZodiPluginTest, SampleNumberAndSecondOpenAreRefused)
{
  auto intf = create(ds_zirido_baf_get_intf_factory);
  const std::wstring path = PAL::fromUtf8(directory("baf", {{"analysis.baf", ""}}));
  // Sample numbers start at 1 and an analysis has one sample, so the values on both sides of 1 are
  // tried.
  for (int sample : {0, 2})
    EXPECT_EQ(failureOf([&] { intf->openForBrowse(path, sample, EventSocketPtr()); }).hresult, 0x80040804u);
  openBaf(*intf, analysisOf({scan()}));
  // On an object that is already open, a wrong sample number still gives its own code, so that
  // check comes before the one for a second open.
  for (int sample : {0, 2})
    EXPECT_EQ(failureOf([&] { intf->open(path, sample, OpenParams(), EventSocketPtr(), ProgressPtr()); }).hresult,
              0x80040804u);
  // With a valid sample number the second open itself is the cause, and the code changes from
  // 0x80040804 to 0x80040800.
  const Failure again = failureOf([&] { intf->open(path, 1, OpenParams(), EventSocketPtr(), ProgressPtr()); });
  EXPECT_EQ(again.hresult, 0x80040800u);
  EXPECT_EQ(again.messageId, 0xC8020000u);
}

TEST_F(ZodiPluginTest, PathNamesTheDirectoryOrItsAnalysisFile)
{
  zirido_fake::SetFakeAnalysis(analysisOf({scan()}));
  const std::string baf = directory("baf", {{"analysis.baf", ""}});
  // The directory and the file inside it must lead to one and the same path for the reader, which
  // the comparison after the loop checks.
  for (const std::string& path : {baf, baf + "/analysis.baf"}) {
    auto intf = create(ds_zirido_baf_get_intf_factory);
    intf->openForBrowse(PAL::fromUtf8(path), 1, EventSocketPtr());
  }
  ASSERT_EQ(zirido_fake::FakeCreatorPaths().size(), 2u);
  EXPECT_EQ(zirido_fake::FakeCreatorPaths()[0], zirido_fake::FakeCreatorPaths()[1]);

  const std::string empty = directory("empty", {{"other", ""}});
  // Neither path may reach the reader: the first differs from the file on disk in the case of one
  // letter, the second is a directory without an analysis file. The failure repeats the path as
  // the caller gave it.
  for (const std::string& path : {baf + "/Analysis.baf", empty}) {
    auto intf = create(ds_zirido_baf_get_intf_factory);
    const std::wstring wide = PAL::fromUtf8(path);
    const Failure failure = failureOf([&] { intf->openForBrowse(wide, 1, EventSocketPtr()); });
    EXPECT_EQ(failure.hresult, 0x80040802u) << path;
    EXPECT_EQ(failure.messageId, 0xC8020003u) << path;
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{wide, L"File does not exist"})) << path;
  }

  // For XMASS the case may differ: the file on disk is FID, the path asks for fid, and it opens.
  // The count of 3 is the two BAF opens plus this one, so the two refused paths above added
  // nothing.
  const std::string xmass = directory("xmass", {{"FID", ""}});
  auto intf = create(ds_zirido_xmass_get_intf_factory);
  intf->openForBrowse(PAL::fromUtf8(xmass + "/fid"), 1, EventSocketPtr());
  EXPECT_EQ(zirido_fake::FakeCreatorPaths().size(), 3u);
}

// The system reads a path only up to a NUL: a path holding one is refused before any reader
// sees it, also when the text before the NUL names an analysis.
TEST_F(ZodiPluginTest, PathWithNulIsRefused)
{
  zirido_fake::SetFakeAnalysis(analysisOf({scan()}));
  const std::wstring baf = PAL::fromUtf8(directory("baf", {{"analysis.baf", ""}}));
  // The NUL is built by count, since a wide literal starting with NUL would convert to an empty
  // string and the path would stay valid.
  for (const std::wstring& path : {baf + std::wstring(1, L'\0'), baf + std::wstring(1, L'\0') + L"/sub"}) {
    auto intf = create(ds_zirido_baf_get_intf_factory);
    const Failure failure = failureOf([&] { intf->openForBrowse(path, 1, EventSocketPtr()); });
    EXPECT_EQ(failure.hresult, 0x80040802u);
    EXPECT_EQ(failure.messageId, 0xC8020003u);
    ASSERT_EQ(failure.arguments.size(), 2u);
    EXPECT_EQ(failure.arguments[1], L"File does not exist");
  }
  EXPECT_TRUE(zirido_fake::FakeCreatorPaths().empty());
}

TEST_F(ZodiPluginTest, FolderWithBothAnalysisFilesOpensTheFormatAskedFor)
{
  zirido_fake::SetFakeAnalysis(analysisOf({scan()}));
  const std::string both = directory("both", {{"analysis.baf", ""}, {"analysis.yep", ""}});
  const struct {
    Export exported;
    std::string file;
  } cases[] = {{ds_zirido_yep_get_intf_factory, "analysis.yep"}, {ds_zirido_baf_get_intf_factory, "analysis.baf"}};
  for (const auto& entry : cases) {
    // Cleared in each round, so that entry 0 is the path of this open.
    zirido_fake::ClearFakeCreatorPaths();
    auto intf = create(entry.exported);
    intf->openForBrowse(PAL::fromUtf8(both), 1, EventSocketPtr());
    ASSERT_EQ(zirido_fake::FakeCreatorPaths().size(), 1u);
    const std::string& path = zirido_fake::FakeCreatorPaths()[0];
    // Only the end is compared, because the front of the path depends on the temporary folder.
    EXPECT_EQ(path.substr(path.size() - entry.file.size()), entry.file);
  }
}

TEST_F(ZodiPluginTest, BrowseOpenAnswersOnlyTheHeader)
{
  auto intf = create(ds_zirido_yep_get_intf_factory);
  // Before any open even the sample count is refused, with the same code that scan table questions
  // get after a browse open.
  EXPECT_EQ(failureOf([&] { intf->getSampleCount(); }).hresult, 0x80040801u);
  zirido_fake::SetFakeAnalysis(analysisOf({scan()}));
  const std::wstring path = PAL::fromUtf8(directory("yep", {{"analysis.yep", ""}}));
  intf->openForBrowse(path, 1, EventSocketPtr());
  EXPECT_EQ(intf->getSampleCount(), 1);
  EXPECT_TRUE(intf->isDataAcquisitionComplete());
  // The TIC style needs more than the header, so it stays refused although the object is open.
  const Failure style = failureOf([&] { intf->getTICStyle(); });
  EXPECT_EQ(style.hresult, 0x80040801u);
  EXPECT_EQ(style.messageId, 0xC8020001u);
  // A browse open counts as an open: the object cannot be opened fully afterwards, and a caller
  // needs a new one.
  EXPECT_EQ(failureOf([&] { intf->open(path, 1, OpenParams(), EventSocketPtr(), ProgressPtr()); }).hresult,
            0x80040800u);
}

// ---- Scan table ------------------------------------------------------------------------------

TEST_F(ZodiPluginTest, SurveyScansAndPrecursors)
{
  auto intf = create(ds_zirido_baf_get_intf_factory);
  const ScanTable table =
      openBaf(*intf, analysisOf({scan(), scan({400.0, 500.5}), scan({600.25}), scan(), scan({700.0}, 1)}));
  ASSERT_EQ(table->size(), 5u);
  // A scan with precursors points to the last level 1 scan before it: scans 2 and 3 to scan 1,
  // scan 5 to scan 4. Scan 2 has two masses, 400.0 and 500.5, so it gets level 3 and the last mass
  // as its precursor m/z.
  const std::vector<uint32_t> surveys = {kNone, 1, 1, kNone, 4};
  const std::vector<double> precursors = {0.0, 500.5, 600.25, 0.0, 700.0};
  const std::vector<int16_t> levels = {1, 3, 2, 1, 2};
  for (std::size_t i = 0; i < table->size(); ++i) {
    const ScanHeader& header = (*table)[i];
    EXPECT_EQ(header.id, i + 1);
    EXPECT_EQ(header.scanType.scanClass, raxoScanClassMS);
    EXPECT_EQ(header.scanType.msLevel, levels[i]);
    EXPECT_EQ(header.precursorId, surveys[i]) << i;
    EXPECT_EQ(header.precursorMz, precursors[i]) << i;
    EXPECT_EQ(header.precursorCharge, kUnknownCharge);
    EXPECT_EQ(header.retentionTime, 10.0 * static_cast<double>(i + 1));
    // The sum of the profile intensities 3 and 4.
    EXPECT_EQ(header.intensity, 7.0);
    EXPECT_EQ(header.label.kind, -1);
  }
  EXPECT_EQ((*table)[4].scanType.ionPolarity, 1);
  EXPECT_EQ(intf->getExperimentType(), raxoExperimentTypeLCMSMS);
  EXPECT_EQ(intf->getTICStyle(), raxoTICStyleStandard);
  EXPECT_FALSE(intf->isCentroided());
  const std::vector<Logged> sent = logged(handler);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].id, 0x4C020006u);
}

TEST_F(ZodiPluginTest, ZoomScansByMassRangeMode)
{
  FakeAnalysisRecord analysis = analysisOf({scan(), zoom(), zoom(), scan({300.0}), scan({400.0})});
  ZDAL::AIDA::ParameterDefinitionData<int> definition(7, "Mass Range Mode");
  definition.SetGroup("acquisition");
  // The text form of the permitted values, with entries split by semicolons and value and name by
  // a colon. Value 1, which zoom() carries, selects "Std/Maximum" and makes the scan a zoom scan;
  // scan() has no value for id 7 and stays in class 0.
  definition.SetPermittedValues("0:Std/Normal;1:Std/Maximum");
  analysis.intDefinitions = {{7, definition}};
  auto intf = create(ds_zirido_baf_get_intf_factory);
  const ScanTable table = openBaf(*intf, analysis);
  ASSERT_EQ(table->size(), 5u);
  const std::vector<int32_t> classes = {0, 1, 1, 0, 0};
  // Both zoom scans point to survey scan 1. The MS/MS scans that follow are paired with the zoom
  // scans in order, the first (scan 4) with scan 2 and the second (scan 5) with scan 3, not both
  // with the latest one.
  const std::vector<uint32_t> surveys = {kNone, 1, 1, 2, 3};
  for (std::size_t i = 0; i < table->size(); ++i) {
    EXPECT_EQ((*table)[i].scanType.scanClass, classes[i]) << i;
    EXPECT_EQ((*table)[i].precursorId, surveys[i]) << i;
  }
  // A zoom scan keeps level 1 although it names a precursor scan.
  EXPECT_EQ((*table)[1].scanType.msLevel, 1);
  EXPECT_EQ(intf->getExperimentType(), raxoExperimentTypeTriplePlay);
}

TEST_F(ZodiPluginTest, MassRangeModeWithoutAValueFailsToParse)
{
  // "1:a;:Std/Maximum" has no digit before the value text; 70000 is no unsigned 16-bit value.
  const std::vector<std::pair<int, std::string>> cases = {{1, "a;:Std/Maximum"}, {70000, "Std/Maximum"}};
  for (const auto& [value, text] : cases) {
    FakeAnalysisRecord analysis = analysisOf({scan()});
    // The definition alone is enough to fail the open: the one scan here carries no value for id
    // 7.
    analysis.intDefinitions = {{7, massRangeMode(value, text)}};
    auto intf = create(ds_zirido_baf_get_intf_factory);
    const Failure failure = failureOf([&] { openBaf(*intf, analysis); });
    EXPECT_EQ(failure.hresult, 0x8004081Au);
    EXPECT_EQ(failure.messageId, 0xC802001Au);
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"Parsing mass range mode failed"})) << text;
  }
}

TEST_F(ZodiPluginTest, SpectrumWithoutDataUsesUpItsId)
{
  FakeSpectrumRecord empty = scan({500.0});
  // With neither profile nor lines the spectrum gets no row in the scan table.
  empty.hasProfile = false;
  auto intf = create(ds_zirido_baf_get_intf_factory);
  const ScanTable table = openBaf(*intf, analysisOf({empty, scan({500.0})}));
  ASSERT_EQ(table->size(), 1u);
  // The id follows the position in the analysis and not the row, so row 0 has id 2 here. Code must
  // not derive an id from the row index.
  EXPECT_EQ((*table)[0].id, 2u);
  bool skipped = false;
  for (const Logged& event : logged(handler))
    if (event.id == 0x4C030001u) skipped = event.level == 7 && event.arguments.size() == 2 && event.arguments[0] == L"1";
  EXPECT_TRUE(skipped);
  // Id 1 lies within the analysis, so this is a broken precondition with an assertion text, unlike
  // an id outside the table, which fails with 0x80040808.
  EXPECT_EQ(failureOf([&] { intf->getRawSpectrum(1, EventSocketPtr()); }).assertion, L"Spectrum doesn't contain data");
  // The table has one row, yet the type is the one for several MS/MS scans, while a single MS/MS
  // scan gives raxoExperimentTypeMSMS. The spectrum without data is therefore still counted.
  EXPECT_EQ(intf->getExperimentType(), raxoExperimentTypeMultipleMSMS);
}

TEST_F(ZodiPluginTest, ExperimentTypes)
{
  FakeAnalysisRecord zoomOnly = analysisOf({zoom()});
  zoomOnly.intDefinitions = {{7, massRangeMode(1, "Std/Maximum")}};
  const struct {
    FakeAnalysisRecord analysis;
    // One level 1 scan gives MS even when it is a zoom scan, two give MultipleMS, and an analysis
    // without spectra opens and answers Unknown.
    int32_t type;
  } cases[] = {{zoomOnly, raxoExperimentTypeMS},
               {analysisOf({}), raxoExperimentTypeUnknown},
               {analysisOf({scan({300.0})}), raxoExperimentTypeMSMS},
               {analysisOf({scan(), scan()}), raxoExperimentTypeMultipleMS}};
  for (const auto& entry : cases) {
    auto intf = create(ds_zirido_baf_get_intf_factory);
    openBaf(*intf, entry.analysis);
    EXPECT_EQ(intf->getExperimentType(), entry.type) << entry.analysis.spectra.size();
  }
}

// ---- XMASS rules ----------------------------------------------------------------------------

TEST_F(ZodiPluginTest, XmassIcrTakesTheScanTypeFromTheOpenParameters)
{
  OpenParams ms2;
  ms2.flags = OpenParams::kScanTypeSet;
  ms2.scanType.assign(raxoScanClassMS, 2, 0);
  const struct {
    OpenParams params;
    // Without a scan type the open fails with 0x8004080A. With level 2 but no precursor m/z it
    // gets one step further and fails with 0x8004080C.
    uint32_t hresult;
  } refused[] = {{OpenParams(), 0x8004080A}, {ms2, 0x8004080C}};
  for (const auto& entry : refused) {
    auto intf = create(ds_zirido_xmass_get_intf_factory);
    EXPECT_EQ(failureOf([&] { openXmass(*intf, analysisOf({scan()}), "icr\n", entry.params); }).hresult,
              entry.hresult);
  }
  // The flags say which fields count, so they are set together with the values. The spectrum has
  // no precursor masses of its own; the m/z and charge expected below can come from the parameters
  // alone.
  ms2.flags |= OpenParams::kPrecursorMzSet | OpenParams::kPrecursorChargeSet;
  ms2.precursorMz = 445.12;
  ms2.precursorCharge = 2;
  auto intf = create(ds_zirido_xmass_get_intf_factory);
  const ScanTable table = openXmass(*intf, analysisOf({scan()}), "icr", ms2);
  ASSERT_EQ(table->size(), 1u);
  EXPECT_EQ((*table)[0].scanType.msLevel, 2);
  EXPECT_EQ((*table)[0].precursorMz, 445.12);
  EXPECT_EQ((*table)[0].precursorCharge, 2);
  // There is no survey scan in this analysis to point to.
  EXPECT_EQ((*table)[0].precursorId, kNone);
}

TEST_F(ZodiPluginTest, XmassPsdChargeFollowsThePolarity)
{
  // The charge is 1 with the sign of the polarity: 0 gives 1 and 1 gives -1. The unknown polarity
  // 255 gives 1 as well, since XMASS takes it as positive.
  const std::vector<std::pair<int, int16_t>> cases = {{0, 1}, {1, -1}, {255, 1}};
  for (const auto& [polarity, charge] : cases) {
    auto intf = create(ds_zirido_xmass_get_intf_factory);
    const ScanTable table = openXmass(*intf, analysisOf({scan({812.5}, polarity)}), "psd");
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ((*table)[0].scanType.scanClass, raxoScanClassMS);
    EXPECT_EQ((*table)[0].scanType.msLevel, 2);
    EXPECT_EQ((*table)[0].precursorMz, 812.5);
    EXPECT_EQ((*table)[0].precursorCharge, charge) << polarity;
  }
  const std::vector<Logged> sent = logged(handler);
  bool announced = false;
  for (const Logged& event : sent)
    announced = announced || (event.id == 0x4C034268u && event.arguments == std::vector<std::wstring>{L"psd"});
  EXPECT_TRUE(announced);
}

// XMASS spectra without a polarity are taken as positive, reported once per scan table; the
// other formats keep a polarity they do not know as unknown (their readers always write one).
TEST_F(ZodiPluginTest, XmassWithoutPolarityIsPositiveWithOneWarning)
{
  auto intf = create(ds_zirido_xmass_get_intf_factory);
  // Two scans lack a polarity, so one warning shows that it is sent per table and not per scan.
  // The third scan shows that a known negative polarity is left alone.
  const ScanTable table = openXmass(*intf, analysisOf({scan({}, 255), scan({}, 255), scan({}, 1)}), "tof");
  ASSERT_EQ(table->size(), 3u);
  const std::vector<int32_t> expected = {raxoIonPolarityPos, raxoIonPolarityPos, raxoIonPolarityNeg};
  for (std::size_t i = 0; i < table->size(); ++i) EXPECT_EQ((*table)[i].scanType.ionPolarity, expected[i]) << i;
  std::size_t warnings = 0;
  for (const Logged& event : logged(handler)) {
    if (event.id != 0x8C024269u) continue;
    ++warnings;
    EXPECT_EQ(event.level, PAL::LogEvent::kWarning);
    ASSERT_EQ(event.arguments.size(), 2u);
    EXPECT_EQ(event.arguments[0], L"1");
  }
  EXPECT_EQ(warnings, 1u);

  // The same unknown polarity through the BAF export stays unknown.
  auto baf = create(ds_zirido_baf_get_intf_factory);
  const ScanTable bafTable = openBaf(*baf, analysisOf({scan({}, 255)}));
  ASSERT_EQ(bafTable->size(), 1u);
  EXPECT_EQ((*bafTable)[0].scanType.ionPolarity, raxoIonPolarityUnknown);
}

TEST_F(ZodiPluginTest, XmassWithoutSptypeFileFails)
{
  auto intf = create(ds_zirido_xmass_get_intf_factory);
  const Failure failure = failureOf([&] { openXmass(*intf, analysisOf({scan()}), ""); });
  EXPECT_EQ(failure.hresult, 0x8004081Au);
  EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"Failed to open SPTYPE file"}));
}

TEST_F(ZodiPluginTest, ProfileFormatByInstrumentFamily)
{
  // The type code decides first and SPTYPE fills in for code 0: code 1 with "tof" and code 0 with
  // "tof" and a line end both give format 2 and state 0. The text is compared with its case, so
  // "TOF" gives 3 and 1, just like "other".
  const struct {
    uint16_t typeCode;
    std::string sptype;
    int32_t format;
    int32_t state;
  } cases[] = {{768, "tof", 1, 0},    {1, "tof", 2, 0},      {256, "tof", 2, 1},  {0, "other", 3, 1},
               {0, "psd", 1, 0},      {0, "tof\r\n", 2, 0},  {0, "TOF", 3, 1}};
  for (const auto& entry : cases) {
    // The PSD case gets a precursor mass because a PSD scan is a level 2 scan that takes its
    // precursor m/z from the spectrum.
    FakeAnalysisRecord analysis = analysisOf({scan(entry.sptype == "psd" ? std::vector<double>{500.0} : std::vector<double>{})});
    analysis.instrument.typeCode = entry.typeCode;
    auto intf = create(ds_zirido_xmass_get_intf_factory);
    openXmass(*intf, analysis, entry.sptype);
    const DsSpectrumPtr spectrum = intf->getRawSpectrum(1, EventSocketPtr());
    EXPECT_EQ(spectrum->formatCode, entry.format) << entry.typeCode << " " << entry.sptype;
    EXPECT_EQ(spectrum->profileState, entry.state) << entry.typeCode << " " << entry.sptype;
  }
  FakeAnalysisRecord baf = analysisOf({scan()});
  auto intf = create(ds_zirido_baf_get_intf_factory);
  openBaf(*intf, baf);
  EXPECT_EQ(intf->getRawSpectrum(1, EventSocketPtr())->formatCode, 3);
}

// ---- Spectra and header ----------------------------------------------------------------------

TEST_F(ZodiPluginTest, SpectrumKeepsOnlyRealMassesAbove1)
{
  FakeSpectrumRecord record = scan();
  // 2 to the power of 1023 is a finite double, so a test for infinity and NaN alone would let it
  // pass as a mass.
  const double invalid = std::ldexp(1.0, 1023);
  // Of these seven masses 1.5 and 250.0 remain. The limit is exclusive, so 1.0 is dropped along
  // with 0.5.
  record.profileMasses = {0.5, 1.0, 1.5, invalid, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), 250.0};
  record.profileIntensities = {1, 2, 3, 4, 5, 6, 7};
  auto intf = create(ds_zirido_baf_get_intf_factory);
  openBaf(*intf, analysisOf({record}));
  RawSpecInfo info;
  intf->getRawSpecInfo(1, info);
  EXPECT_EQ(info.pointCount, 2);
  EXPECT_FALSE(info.centroided);

  // A separate handler, so the single expected event is the one from reading the spectrum and not
  // from opening.
  PAL::RecordingEventHandler events;
  const DsSpectrumPtr spectrum = intf->getRawSpectrum(1, events.socket());
  ASSERT_EQ(spectrum->points->size(), 2u);
  EXPECT_EQ((*spectrum->points)[0].mz, 1.5);
  // Intensity 7 belongs to mass 250.0 at index 6: dropping points must not shift the intensities
  // against the masses.
  EXPECT_EQ((*spectrum->points)[1].intensity, 7.0);
  const std::vector<Logged> sent = logged(events);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x4C030004u);
  EXPECT_EQ(sent[0].arguments, (std::vector<std::wstring>{L"7", L"1"}));
  // Asked again after the spectrum was read, the point count has to be the same as before.
  RawSpecInfo again;
  intf->getRawSpecInfo(1, again);
  EXPECT_EQ(again.pointCount, 2);
}

TEST_F(ZodiPluginTest, LineSpectrumIsCentroided)
{
  FakeSpectrumRecord record = scan();
  record.hasProfile = false;
  record.hasLines = true;
  record.lineMasses = {300.0, 301.0};
  record.lineIntensities = {5.0, 6.0};
  auto intf = create(ds_zirido_baf_get_intf_factory);
  const ScanTable table = openBaf(*intf, analysisOf({record}));
  // Without a profile the intensity is the sum of the lines, 5 and 6.
  EXPECT_EQ((*table)[0].intensity, 11.0);
  EXPECT_TRUE(intf->isCentroided());
  const DsSpectrumPtr spectrum = intf->getRawSpectrum(1, EventSocketPtr());
  // Line spectra have no profile format, so they get code 0 and state -1 instead of the 1 to 3
  // seen for profiles.
  EXPECT_EQ(spectrum->formatCode, 0);
  EXPECT_EQ(spectrum->profileState, -1);
  RawSpecInfo info;
  intf->getRawSpecInfo(1, info);
  EXPECT_TRUE(info.centroided);
}

TEST_F(ZodiPluginTest, SpectrumIdsOutsideTheTableAreRefused)
{
  auto intf = create(ds_zirido_baf_get_intf_factory);
  openBaf(*intf, analysisOf({scan(), scan()}));
  // Ids run from 1 to 2 here, so 0 and 3 are the nearest values outside.
  for (uint32_t id : {0u, 3u}) {
    const Failure failure = failureOf([&] { intf->getRawSpectrum(id, EventSocketPtr()); });
    EXPECT_EQ(failure.hresult, 0x80040808u);
    EXPECT_EQ(failure.messageId, 0xC8020008u);
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{std::to_wstring(id)}));
  }
}

// The text of a reader's failure carries its specific cause behind the text of its code; a
// failure from outside the system's exception families names the analysis file.
TEST_F(ZodiPluginTest, ReaderFailureOfASpectrumNamesItsIdAndText)
{
  // Has to be the same directory name that openBaf uses, because the last case expects the full
  // path of the analysis file in the failure text.
  const std::string baf = folder.File("baf");
  const struct {
    int error;
    std::wstring text;
  } cases[] = {{133, L"Content corrupt analysis: masses"},
               {65, L"Unexpected: masses"},
               {FakeSpectrumRecord::kBadAlloc, L"std::bad_alloc (" + PAL::fromUtf8(baf) + L"/analysis.baf)"}};
  for (const auto& entry : cases) {
    FakeSpectrumRecord broken = scan();
    broken.massesError = entry.error;
    auto intf = create(ds_zirido_baf_get_intf_factory);
    // The error sits in the masses of scan 2 and does not stop the open; it shows when that
    // spectrum is read.
    openBaf(*intf, analysisOf({scan(), broken}));
    Failure failure;
    // An exception of a type that failureOf lets through is reported with its case here, so the
    // remaining cases still run.
    try {
      failure = failureOf([&] { intf->getRawSpectrum(2, EventSocketPtr()); });
    } catch (const std::exception& error) {
      ADD_FAILURE() << entry.error << ": " << error.what() << " left the plug-in";
    }
    EXPECT_EQ(failure.hresult, 0x8004081Cu) << entry.error;
    EXPECT_EQ(failure.messageId, 0xC802001Cu) << entry.error;
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"2", entry.text})) << entry.error;
  }
}

// A scan names at most 15 precursor masses: more fail the scan table with the engine's error,
// not with a broken precondition.
TEST_F(ZodiPluginTest, MoreThanFifteenPrecursorMassesFailTheScanTable)
{
  auto intf = create(ds_zirido_baf_get_intf_factory);
  // The level is the number of masses plus 1, so the 15 allowed masses give level 16.
  EXPECT_EQ(openBaf(*intf, analysisOf({scan(std::vector<double>(15, 300.0))}))->front().scanType.msLevel, 16);
  auto refused = create(ds_zirido_baf_get_intf_factory);
  // A second object is needed, since the first one is already open.
  const Failure failure = failureOf([&] { openBaf(*refused, analysisOf({scan(), scan(std::vector<double>(16, 300.0))})); });
  EXPECT_TRUE(failure.assertion.empty()) << PAL::toUtf8(failure.assertion);
  EXPECT_EQ(failure.hresult, 0x8004081Au);
  EXPECT_EQ(failure.messageId, 0xC802001Au);
  EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"scan 2 has 16 precursor masses, more than 15"}));
}

TEST_F(ZodiPluginTest, ModuleCarriesTheThreeExports)
{
  // RTLD_NOW resolves the module's function references at load, so an unresolved one fails here
  // and not at a later call. RTLD_LOCAL keeps its names out of the global lookup, and they are
  // found through the handle.
  void* module = ::dlopen((std::string(HALVORN_BIN_DIR) + "/libraxo_ds_zirido_zodi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  for (const char* name : {"ds_zirido_xmass_get_intf_factory", "ds_zirido_yep_get_intf_factory",
                           "ds_zirido_baf_get_intf_factory"}) {
    const auto exported = reinterpret_cast<DataSourceIntfFactoryExport>(::dlsym(module, exportSymbolName(name).c_str()));
    ASSERT_NE(exported, nullptr) << name;
    // A call with the refused version 13 shows that the symbol can be called, without needing a
    // reader or creating an object.
    EXPECT_EQ(exported(13, EventSocketPtr()), nullptr) << name;
  }
}

TEST_F(ZodiPluginTest, HeaderTexts)
{
  // The comment and the analysis name are joined with a space; with an empty comment the name
  // stands alone, without a leading space.
  const struct {
    std::string comment;
    std::wstring expected;
  } cases[] = {{"c", L"c a"}, {"", L"a"}};
  for (const auto& entry : cases) {
    FakeAnalysisRecord analysis = analysisOf({scan()});
    analysis.analysisName = "a";
    analysis.comment = entry.comment;
    // A single byte E9 at the end is not valid UTF-8. It has to arrive as the character U+00E9, so
    // header texts are read as single-byte text.
    analysis.operatorName = "op\xE9";
    analysis.sampleName = "s";
    auto intf = create(ds_zirido_yep_get_intf_factory);
    zirido_fake::SetFakeAnalysis(analysis);
    intf->openForBrowse(PAL::fromUtf8(directory("yep", {{"analysis.yep", ""}})), 1, EventSocketPtr());
    const HeaderInfo info = intf->getHeaderInfo();
    std::vector<int32_t> keys;
    for (const auto& item : info) keys.push_back(item.first);
    // Keys come in ascending order, and 1 and 5 are absent for this record.
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 2, 3, 4, 6, 7}));
    EXPECT_EQ(info.find(2)->second, entry.expected);
    EXPECT_EQ(info.find(0)->second, L"s");
    EXPECT_EQ(info.find(4)->second, std::wstring(L"op") + wchar_t(0xE9));
  }
}
