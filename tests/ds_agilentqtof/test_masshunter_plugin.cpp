/*
 * Drives the Agilent MassHunter plug-in against an in-process fake component and checks its scan
 * tables, spectra, header items, error codes and log messages. The first three tests call plain
 * text and classification functions and need no component. After a check of the factory without a
 * component, the rest write a small text file that scripts the component's answers, open it
 * through `intf` and read the results or catch the failure. registerComponent() comes before the
 * first open, and reopen() before another file when one is still open.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "agilentqtof_intf.h"
#include "app_failure.h"
#include "fake_component_plugin_test.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "platform/com/runtime.h"

using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using raxoeng::MassHunterIntf;
using raxoeng::OpenParams;
using raxoeng::ProgressPtr;

namespace {

struct Counters {
    int created = 0, alive = 0, closed = 0;
};

class MassHunterPluginTest : public FakeComponentPluginTest {
protected:
    MassHunterPluginTest()
        : FakeComponentPluginTest(
              {"masshunter", AGILENTQTOF_PLUGIN, "ds_agilentqtof_get_intf_factory", FAKE_DATA_ACCESS}) {}

    Counters counters() {
        Counters c;
        exportedFunction<void (*)(int*, int*, int*)>(component, "FakeDataAccessCounters")(&c.created, &c.alive,
                                                                                                 &c.closed);
        return c;
    }

    // Without a name the file becomes `run<number>.d` with a rising number; a name given twice
    // overwrites the earlier file. The stream is a temporary, so the content is flushed and closed
    // before the path is handed on.
    std::wstring writeFolder(const std::string& content, const std::string& name = "") {
        const std::string path = folder + "/" + (name.empty() ? "run" + std::to_string(++files) + ".d" : name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return PAL::fromUtf8(path);
    }
    raxoeng::ScanTable open(const std::string& content) {
        return intf->callOpen(writeFolder(content), 1, OpenParams(), handler.socket(), ProgressPtr());
    }
};

// A survey scan and its two MS/MS scans, then another survey scan with one MS/MS scan.
const char* const kSurveyAndMsMs =
    "scan 0.5 1000 1 0 1 - 100:1,200:2\n"
    "scan 0.6 10 2 0 8 500.25;600 100:4\n"
    "scan 0.7 20 2 0 8 - 100:4\n"
    "scan 0.8 1100 1 1 1 - -\n"
    "scan 0.9 30 2 1 8 700.5 -\n";

}  // namespace

// The named codes are single bits or 0, except for 1, Mixed, which stands for no single mode. 256
// lies between two named bits but has no name, and 66 is 64 + 2: a combination is not spelt out
// but gives Unknown.
TEST(MassHunterTexts, IonisationNames) {
    const std::pair<int32_t, std::wstring> cases[] = {
        {0, L"Unspecified"}, {1, L"Mixed"},   {2, L"EI"},          {4, L"CI"},     {8, L"Maldi"},
        {16, L"Appi"},       {32, L"Acpi"},   {64, L"Esi"},        {128, L"NanoEsi"}, {512, L"MsChip"},
        {1024, L"ICP"},      {256, L"Unknown"}, {66, L"Unknown"},  {-1, L"Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(MassHunterIntf::ionisationName(c.first), c.second) << c.first;
}

// The name is what follows the last slash or backslash, less a closing `.d`. That suffix counts in
// lower case only and is kept when nothing else is left; a path without a separator gives an empty
// name.
TEST(MassHunterTexts, SampleNames) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/data/run 7.d", L"run 7"}, {L"C:\\data\\run.d", L"run"}, {L"/data/folder/", L""},
        {L"C:\\data\\", L""},         {L"/data/.d", L".d"},         {L"/data/x.D", L"x.D"},
        {L"run.d", L""},              {L"sample", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(MassHunterIntf::sampleNameOf(c.first), c.second) << PAL::toUtf8(c.first);
}

TEST(MassHunterTexts, ExperimentTypes) {
    struct Case {
        int32_t scans;
        bool survey, zoom, msms;
        int32_t type;
    };
    // Each row is scan count, survey, zoom and MS/MS flags, then the type. No scans give -1
    // whatever the flags. The count matters: zoom alone is -1 for one scan but 0 for two, and
    // MS/MS alone is 2 for one and 3 for two.
    const Case cases[] = {
        {0, true, true, true, -1},   {1, true, false, true, 0},  {1, false, false, true, 2},
        {1, false, true, false, -1}, {2, true, true, false, 4},  {2, true, false, true, 5},
        {2, true, false, false, 1},  {2, false, true, true, 6},  {2, false, false, true, 3},
        {2, false, true, false, 0},  {2, false, false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MassHunterIntf::experimentType(c.scans, c.survey, c.zoom, c.msms), c.type)
            << c.scans << c.survey << c.zoom << c.msms;
}

// Without registerComponent() COM does not know the class: 0x80040154 is REGDB_E_CLASSNOTREG, and
// the warning carries it as an argument.
TEST_F(MassHunterPluginTest, ExportWithoutComponentWarnsAndGivesNoFactory) {
    EXPECT_EQ(exported(raxoeng::kInterfaceVersion, handler.socket()), nullptr);
    ASSERT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020001}));
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events()[0].get());
    EXPECT_EQ(log->level(), 2);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"Agilent MassHunter", L"0x80040154"}));
    handler.clear();
    // A version the plug-in does not accept gives its own message and none about the component,
    // which is still not registered here.
    EXPECT_EQ(exported(13, handler.socket()), nullptr);
    EXPECT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020000}));
}

TEST_F(MassHunterPluginTest, HeaderItems) {
    registerComponent();
    // An OLE date counts days from 30 December 1899, so 45000.25 is 15 March 2023 plus a quarter
    // of a day, 06:00. The method number has to equal the device index, here 3, for its text to be
    // found.
    intf->callOpenForBrowse(writeFolder("date 45000.25\nionmodes 64\ndevice 3\nmethod 3 QTOF-method\n", "Sample 12.d"),
                            1, EventSocketPtr());
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    const auto header = intf->callGetHeaderInfo();
    EXPECT_EQ(header.find(0)->second, L"Sample 12");
    EXPECT_EQ(header.find(3)->second, L"2023-03-15 06:00:00");
    std::vector<std::wstring> items;
    for (auto it = header.lower_bound(8); it != header.upper_bound(8); ++it) items.push_back(it->second);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Ionization Modes|Esi", L"Device Method|QTOF-method"}));
    reopen();
    // The text the fake records, `fake method failure`, has to arrive as the argument of the
    // plug-in's own error code.
    intf->callOpenForBrowse(writeFolder("ionmodes 256\nfail method 80004005\n"), 1, EventSocketPtr());
    const Failure failure = failureOf([&] { intf->callGetHeaderInfo(); });
    EXPECT_EQ(failure.hresult, 0x80040816u);
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"fake method failure"}));
}

// Times go from minutes to seconds (0.5 becomes 30). Of the precursors `500.25;600` the first
// counts, and `-` gives 0. The precursor id is that of the last survey scan before: 1 for scans 2
// and 3, 4 for scan 5.
TEST_F(MassHunterPluginTest, ScanTableWithSurveyAndMsMsScans) {
    registerComponent();
    const auto table = open(kSurveyAndMsMs);
    ASSERT_EQ(table->size(), 5u);
    struct Expected {
        double seconds, tic;
        int16_t level;
        int32_t polarity;
        double precursorMz;
        uint32_t precursorId;
    };
    const uint32_t none = raxoeng::kUnknownScanId;
    const Expected expected[] = {
        {30, 1000, 1, 0, 0.0, none}, {36, 10, 2, 0, 500.25, 1}, {42, 20, 2, 0, 0.0, 1},
        {48, 1100, 1, 1, 0.0, none}, {54, 30, 2, 1, 700.5, 4},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const raxoeng::ScanHeader& scan = table->at(i);
        EXPECT_EQ(scan.id, i + 1);
        EXPECT_DOUBLE_EQ(scan.retentionTime, expected[i].seconds) << i;
        EXPECT_EQ(scan.intensity, expected[i].tic) << i;
        EXPECT_EQ(scan.scanType.scanClass, 0) << i;
        EXPECT_EQ(scan.scanType.msLevel, expected[i].level) << i;
        EXPECT_EQ(scan.scanType.ionPolarity, expected[i].polarity) << i;
        EXPECT_EQ(scan.precursorMz, expected[i].precursorMz) << i;
        EXPECT_EQ(scan.precursorId, expected[i].precursorId) << i;
        EXPECT_EQ(scan.precursorCharge, raxoeng::kUnknownCharge);
        EXPECT_EQ(scan.label.kind, -1);
    }
    EXPECT_EQ(intf->callGetExperimentType(), 5);
    EXPECT_EQ(intf->callGetTICStyle(), 1);
    EXPECT_FALSE(intf->callIsCentroided());
    EXPECT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0x4C020006}));
}

// Type bits choose the scan class: 4, 2048, 4096 and 2 give 1, 2, 3 and 4, and 512 gives 0. For 16
// both class and level come out as -1, though the file says level 1.
TEST_F(MassHunterPluginTest, ScanTypeBits) {
    registerComponent();
    const auto table = open("scan 1 1 2 0 4 - -\nscan 2 1 1 0 2048 - -\nscan 3 1 1 0 4096 - -\nscan 4 1 1 0 2 - -\n"
                            "scan 5 1 1 0 16 - -\nscan 6 1 3 0 512 - -\n");
    const std::pair<int32_t, int16_t> expected[] = {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {-1, -1}, {0, 3}};
    ASSERT_EQ(table->size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(table->at(i).scanType.scanClass, expected[i].first) << i;
        EXPECT_EQ(table->at(i).scanType.msLevel, expected[i].second) << i;
    }
    reopen();
    EXPECT_EQ(failureOf([&] { open("scan 1 1 2 0 2 - -\n"); }).assertion, L"Unexpected MS level");
}

TEST_F(MassHunterPluginTest, ExperimentTypeOfMsMsRuns) {
    registerComponent();
    open("scan 1 1 2 0 8 - -\nscan 2 1 2 0 8 - -\n");
    EXPECT_EQ(intf->callGetExperimentType(), 3);
    reopen();
    // The added scan has type bits 4, which count as zoom, so the type goes from MS/MS alone (3)
    // to zoom with MS/MS (6), as in the ExperimentTypes rows.
    open("scan 1 1 2 0 8 - -\nscan 2 1 2 0 8 - -\nscan 3 1 1 0 4 - -\n");
    EXPECT_EQ(intf->callGetExperimentType(), 6);
}

TEST_F(MassHunterPluginTest, ChromatogramCountsAreCheckedAgainstTheArrays) {
    registerComponent();
    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "scan " + std::to_string(i) + " 1 1 0 1 - -\n";
    struct Case {
        std::string extra;
        std::wstring assertion;
        uint32_t hresult;
    };
    // With 100 scans both arrays hold 100 elements unless told otherwise. `ticlength 99` shortens
    // only the intensities and trips the assertion; a count above 100 or below 0 gives an error
    // code; a count of 40, smaller than the arrays, is accepted.
    const Case cases[] = {
        {"ticlength 99\n", L"Array size mismatch", 0},
        {"count 101\n", L"", 0x8004081A},
        {"count 2000000000\n", L"", 0x8004081A},
        {"count -3\n", L"", 0x8004081A},
        {"fail tic 80004005\n", L"", 0x8004081A},
        {"count 40\n", L"", 0},
    };
    for (const Case& c : cases) {
        reopen();
        const Failure failure = failureOf([&] { open(c.extra + hundred); });
        EXPECT_EQ(failure.assertion, c.assertion) << c.extra;
        EXPECT_EQ(failure.hresult, c.hresult) << c.extra;
    }
}

TEST_F(MassHunterPluginTest, SpectraOnDemand) {
    registerComponent();
    open(kSurveyAndMsMs);
    const auto spectrum = intf->callGetRawSpectrum(1, handler.socket());
    ASSERT_EQ(spectrum->points->size(), 2u);
    EXPECT_EQ(spectrum->points->at(1).mz, 200.0);
    EXPECT_EQ(spectrum->points->at(1).intensity, 2.0);
    EXPECT_EQ(spectrum->formatCode, 2);
    EXPECT_EQ(spectrum->profileState, 0);
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events().back().get());
    EXPECT_EQ(log->message().id(), 0x4C030004u);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"2", L"1"}));
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(2, info);
    EXPECT_EQ(info.pointCount, 1);
    const Failure unknown = failureOf([&] { intf->callGetRawSpectrum(9, EventSocketPtr()); });
    EXPECT_EQ(unknown.hresult, 0x8004081Cu);
    EXPECT_EQ(unknown.arguments.at(0), L"9");

    reopen();
    // The fake fills in a third intensity against two m/z values. Opening still succeeds, because
    // the mismatch shows only when the spectrum is fetched.
    open("format 1\nspeclength 3\nscan 1 1 1 0 1 - 1:1,2:2\n");
    EXPECT_TRUE(intf->callIsCentroided());
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }).assertion, L"Array size mismatch");
    reopen();
    open("format 3\nscan 1 1 1 0 1 - 1:1\n");
    EXPECT_EQ(intf->callGetRawSpectrum(1, EventSocketPtr())->formatCode, 0);
}

TEST_F(MassHunterPluginTest, OpenRules) {
    registerComponent();
    // The second argument may be 0 or 1 but not 2, and the refusal must leave no data reader
    // alive.
    EXPECT_EQ(failureOf([&] { intf->callOpenForBrowse(writeFolder(kSurveyAndMsMs), 2, EventSocketPtr()); }).hresult,
              0x80040804u);
    EXPECT_EQ(counters().alive, 0);
    intf->callOpenForBrowse(writeFolder(kSurveyAndMsMs), 0, EventSocketPtr());
    // After an open for browsing, experiment type and spectra are refused with 0x80040801, and
    // another open with 0x80040800.
    EXPECT_EQ(failureOf([&] { intf->callGetExperimentType(); }).hresult, 0x80040801u);
    EXPECT_EQ(failureOf([&] { open(kSurveyAndMsMs); }).hresult, 0x80040800u);
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }).hresult, 0x80040801u);
    reopen();
    OpenParams params;
    params.flags = OpenParams::kPrecursorMzSet;
    EXPECT_EQ(failureOf([&] { intf->callOpen(writeFolder(kSurveyAndMsMs), 1, params, EventSocketPtr(), ProgressPtr()); })
                  .hresult,
              0x8004081Bu);
    // The refused open just before leaves the interface free, so no reopen() is needed. After this
    // failure it counts as not open, and callGetSampleCount is refused too.
    const Failure failed = failureOf([&] { open("fail open 80004005\n"); });
    EXPECT_EQ(failed.hresult, 0x80040802u);
    EXPECT_EQ(failed.arguments.at(1), L"fake open failure");
    EXPECT_EQ(failureOf([&] { intf->callGetSampleCount(); }).hresult, 0x80040801u);
}

TEST_F(MassHunterPluginTest, DestructorClosesAndRevokesEvenWhenCloseFails) {
    registerComponent();
    // The counters run from the loading of the library, so closes are checked as differences,
    // while `alive` has to be 0 itself once the interface is gone.
    const Counters before = counters();
    open(kSurveyAndMsMs);
    intf.reset();
    Counters after = counters();
    EXPECT_EQ(after.closed, before.closed + 1);
    EXPECT_EQ(after.alive, 0);

    intf.reset(factory->createIntf());
    // The fake counts the close and then returns the error, so the count must still rise and the
    // reader must still be released.
    open("fail close 80004005\n" + std::string(kSurveyAndMsMs));
    EXPECT_EQ(counters().alive, 1);
    intf.reset();
    after = counters();
    EXPECT_EQ(after.closed, before.closed + 2);
    EXPECT_EQ(after.alive, 0);
}
