/*
 * Drives the plug-in's interface directly against a fake component. Tests write a short text run,
 * open it and compare scan tables, spectra, header items, log messages and failures with expected
 * values. The component has to be registered before a run is opened. An interface that holds an
 * open run refuses another open, so tests that go through several good runs call reopen() in
 * between. Counts kept inside the component show when objects are created, closed and released and
 * how often point counts are requested.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app_failure.h"
#include "fake_component_plugin_test.h"
#include "lcmssolution_intf.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "platform/com/runtime.h"

using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using raxoeng::LcmsSolutionIntf;
using raxoeng::OpenParams;
using raxoeng::ProgressPtr;

namespace {

// A snapshot of the component's counts. The tests compare created, closed and pointCountCalls with
// an earlier snapshot, because other tests may have raised them, but compare alive with a fixed
// number.
struct Counters {
    int created = 0, alive = 0, closed = 0, pointCountCalls = 0;
};

class LcmsSolutionPluginTest : public FakeComponentPluginTest {
protected:
    LcmsSolutionPluginTest()
        : FakeComponentPluginTest(
              {"lcmssolution", LCMSSOLUTION_PLUGIN, "ds_lcmssolution_get_intf_factory", FAKE_LCMS_DATA}) {}

    // Finds the function by name in the component, so the compiler cannot check the cast. All four
    // arguments are int pointers, and swapping two would compile and silently mix up the counts.
    Counters counters() {
        Counters c;
        exportedFunction<void (*)(int*, int*, int*, int*)>(component, "FakeLcmsCounters")(
            &c.created, &c.alive, &c.closed, &c.pointCountCalls);
        return c;
    }

    std::wstring writeFile(const std::string& content) { return writeRun(content, ".lcd"); }
    // Opens sample 1 with default parameters and without progress. The handler's socket is passed,
    // so messages logged while opening show up in handler.logMessageIds().
    raxoeng::ScanTable open(const std::string& content) {
        return intf->callOpen(writeFile(content), 1, OpenParams(), handler.socket(), ProgressPtr());
    }
};

// A survey scan with two MS/MS scans of its events, then a second survey scan.
const char* const kSurveyAndMsMs =
    "scan 61234 5000 0x010001 0 1 1000000:10,2000000:20\n"
    "scan 61500 300 0x010203 876 2 5000000:7\n"
    "scan 61800 200 0x010204 8765432 0x0102 -\n"
    "scan 62000 5100 0x010001 0 1 -\n";

}  // namespace

// One scan is classed by that scan and several by the mix of levels. MS wins for a single scan, so
// {1, true, true} gives 0, while {2, true, true} gives 5. No scans, or neither level, gives -1.
TEST(LcmsSolutionExperimentType, FromScanCountAndLevels) {
    struct Case {
        int32_t scans;
        bool ms, msms;
        int32_t type;
    };
    const Case cases[] = {{0, true, true, -1},  {1, true, true, 0},   {1, false, true, 2},  {1, false, false, -1},
                          {2, true, true, 5},   {2, true, false, 1},  {2, false, true, 3},  {2, false, false, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(LcmsSolutionIntf::experimentType(c.scans, c.ms, c.msms), c.type) << c.scans << c.ms << c.msms;
}

// No component is registered here, so creating it fails with 0x80040154, the COM code for an
// unregistered class. The export then returns null and logs a warning instead of throwing.
TEST_F(LcmsSolutionPluginTest, ExportWithoutComponentWarnsAndGivesNoFactory) {
    EXPECT_EQ(exported(raxoeng::kInterfaceVersion, handler.socket()), nullptr);
    ASSERT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020001}));
    // The ASSERT above has to come first: it ends the test if nothing was logged, before the first
    // event is read.
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events()[0].get());
    EXPECT_EQ(log->level(), 2);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"Shimadzu LCMS-IT-TOF", L"0x80040154"}));
    handler.clear();
    // Version 15 is refused with a message of its own. The component is still unregistered, yet
    // its warning does not appear, so the version is judged first.
    EXPECT_EQ(exported(15, handler.socket()), nullptr);
    EXPECT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020000}));
}

// Checks how the columns of a scan line become a scan header, including the link from an MS/MS
// scan to its survey scan.
TEST_F(LcmsSolutionPluginTest, EventWordsGiveLabelLevelAndPrecursor) {
    registerComponent();
    const auto table = open(kSurveyAndMsMs);
    ASSERT_EQ(table->size(), 4u);
    struct Expected {
        double seconds, tic;
        int event, segment;
        int16_t level;
        double precursorMz;
        uint32_t precursorId;
    };
    const uint32_t none = raxoeng::kUnknownScanId;
    // Worked for the second scan: time 61500 is in milliseconds and gives 61.5 s; word 0x010203
    // gives event 3 from its low byte and segment 2 from the next; precursor 876 is in units of
    // 1/10000 and gives 0.0876. In the third scan, level 0x0102 gives 2, so its high byte does not
    // count. Both MS/MS scans point to scan 1, the survey scan before them.
    const Expected expected[] = {
        {61.234, 5000, 1, 0, 1, 0.0, none},
        {61.5, 300, 3, 2, 2, 0.0876, 1},
        {61.8, 200, 4, 2, 2, 876.5432, 1},
        {62.0, 5100, 1, 0, 1, 0.0, none},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const raxoeng::ScanHeader& scan = table->at(i);
        // Ids count from 1 while the table is indexed from 0.
        EXPECT_EQ(scan.id, i + 1);
        EXPECT_DOUBLE_EQ(scan.retentionTime, expected[i].seconds) << i;
        EXPECT_EQ(scan.intensity, expected[i].tic) << i;
        EXPECT_EQ(scan.label.kind, 2);
        EXPECT_EQ(scan.label.es.event, expected[i].event) << i;
        EXPECT_EQ(scan.label.es.segment, expected[i].segment) << i;
        EXPECT_EQ(scan.scanType.scanClass, 0);
        EXPECT_EQ(scan.scanType.ionPolarity, 0);
        EXPECT_EQ(scan.scanType.msLevel, expected[i].level) << i;
        EXPECT_DOUBLE_EQ(scan.precursorMz, expected[i].precursorMz) << i;
        EXPECT_EQ(scan.precursorId, expected[i].precursorId) << i;
        EXPECT_EQ(scan.precursorCharge, raxoeng::kUnknownCharge);
    }
    EXPECT_EQ(intf->callGetExperimentType(), 5);
    EXPECT_FALSE(intf->callIsCentroided());
    EXPECT_EQ(intf->callGetTICStyle(), 1);
    // The handler was not cleared after the open, so this also shows that the queries above log
    // nothing.
    EXPECT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0x4C020006}));
}

// The third byte of both event words is zero, so the level columns 2 and 7 are ignored and the
// scans count as level 1. The precursor 876 is dropped as well. Event and segment are still read:
// 0x00ff03 gives event 3 and segment 255.
TEST_F(LcmsSolutionPluginTest, ScansWithoutEventInformationAreMsScans) {
    registerComponent();
    const auto table = open("scan 1000 1 0 876 2 -\nscan 2000 1 0x00ff03 0 7 -\n");
    ASSERT_EQ(table->size(), 2u);
    for (const auto& scan : *table) {
        EXPECT_EQ(scan.scanType.msLevel, 1);
        EXPECT_EQ(scan.precursorMz, 0.0);
        EXPECT_EQ(scan.precursorId, raxoeng::kUnknownScanId);
    }
    EXPECT_EQ(table->at(1).label.es.event, 3);
    EXPECT_EQ(table->at(1).label.es.segment, 255);
    EXPECT_EQ(intf->callGetExperimentType(), 1);
}

// Without a survey scan there is no id to point to, so the precursor id stays unknown. Level and
// m/z are kept all the same: 7000 gives 0.7.
TEST_F(LcmsSolutionPluginTest, MsMsOnlyRunsKeepUnknownPrecursorIds) {
    registerComponent();
    const auto table = open("scan 1000 1 0x010000 5000 2 -\nscan 2000 1 0x010000 6000 2 -\nscan 3000 1 0x010000 7000 3 -\n");
    for (const auto& scan : *table) EXPECT_EQ(scan.precursorId, raxoeng::kUnknownScanId);
    EXPECT_DOUBLE_EQ(table->at(2).precursorMz, 0.7);
    EXPECT_EQ(table->at(2).scanType.msLevel, 3);
    EXPECT_EQ(intf->callGetExperimentType(), 3);
}

// Each case puts extra statements before the same two good scans and must fail while opening. A
// case expects either an assertion text or an HRESULT; the other field stays empty or 0.
TEST_F(LcmsSolutionPluginTest, ScanArraysAreCheckedBeforeUse) {
    registerComponent();
    const std::string scans = "scan 1000 1 0x010000 0 1 -\nscan 2000 1 0x010000 0 1 -\n";
    struct Case {
        std::string extra;
        std::wstring assertion;
        uint32_t hresult;
    };
    // An element count of 3 against two scans trips the mismatch assertion. The next two cases set
    // both counts to the same value, so they agree and the number itself has to be rejected: too
    // large in one, negative in the other. Levels 0 and 17 lie outside the accepted range.
    const Case cases[] = {
        {"elements 3\n", L"TIC count mismatch", 0},
        {"scancount 2000000000\nelements 2000000000\n", L"", 0x8004081A},
        {"scancount -5\nelements -5\n", L"", 0x8004081A},
        {"levellength 1\n", L"", 0x8004081A},
        {"eventtype 5\n", L"", 0x8004081A},
        {"fail scans 80004005\n", L"", 0x8004081A},
        {"scan 3000 1 0x010000 0 0 -\n", L"MS level range error", 0},
        {"scan 3000 1 0x010000 0 17 -\n", L"MS level range error", 0},
    };
    for (const Case& c : cases) {
        reopen();
        const Failure failure = failureOf([&] { open(c.extra + scans); });
        EXPECT_EQ(failure.assertion, c.assertion) << c.extra;
        EXPECT_EQ(failure.hresult, c.hresult) << c.extra;
    }
}

// The first query for a scan fetches its point count from the component; the second must be
// answered from the kept value.
TEST_F(LcmsSolutionPluginTest, PointCountsAreAskedOnce) {
    registerComponent();
    open(kSurveyAndMsMs);
    // Taken after the open, so that requests made while opening do not enter the comparison.
    const int before = counters().pointCountCalls;
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info);
    EXPECT_EQ(info.pointCount, 2);
    EXPECT_FALSE(info.centroided);
    intf->callGetRawSpecInfo(1, info);
    EXPECT_EQ(info.pointCount, 2);
    EXPECT_EQ(counters().pointCountCalls, before + 1);
    // Scan 9 does not exist in this four-scan run, and the failure carries the number asked for as
    // its first argument.
    const Failure failure = failureOf([&] { intf->callGetRawSpecInfo(9, info); });
    EXPECT_EQ(failure.hresult, 0x8004081Cu);
    EXPECT_EQ(failure.arguments.at(0), L"9");
    reopen();
    // The run itself opens; the negative count is only rejected when the scan's information is
    // requested.
    open("pointcount -3\nscan 1000 1 0 0 1 -\n");
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpecInfo(1, info); }).assertion, L"raw_num_pts < 0");
}

// Covers a scan with points, a scan without any, and component answers that must not be used.
TEST_F(LcmsSolutionPluginTest, Spectra) {
    registerComponent();
    open(kSurveyAndMsMs);
    const auto spectrum = intf->callGetRawSpectrum(1, handler.socket());
    ASSERT_EQ(spectrum->points->size(), 2u);
    // Masses are in units of 1/10000 as well: 1000000 gives m/z 100.
    EXPECT_DOUBLE_EQ(spectrum->points->at(0).mz, 100.0);
    EXPECT_EQ(spectrum->points->at(1).intensity, 20.0);
    EXPECT_EQ(spectrum->formatCode, 2);
    EXPECT_EQ(spectrum->profileState, 0);
    // Drops the messages from opening, so that what follows sees just the one logged for the empty
    // spectrum.
    handler.clear();
    // A scan without points is no failure: it gives an empty spectrum and one log message.
    const auto empty = intf->callGetRawSpectrum(3, handler.socket());
    EXPECT_TRUE(empty->points->empty());
    ASSERT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0x4C030004}));
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events()[0].get());
    EXPECT_EQ(log->level(), 7);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"0", L"3"}));

    struct Case {
        std::string extra;
        std::wstring assertion;
        uint32_t hresult;
    };
    // These runs open normally and fail when the spectrum is read. A huge point count ends in an
    // HRESULT, a negative one in the same assertion that the scan information query raises.
    const Case cases[] = {
        {"speclength 1\n", L"", 0x8004081C},
        {"pointcount 2000000000\n", L"", 0x8004081C},
        {"pointcount -3\n", L"raw_num_pts < 0", 0},
        {"fail spectrum 80004005\n", L"", 0x8004081C},
    };
    for (const Case& c : cases) {
        reopen();
        open(c.extra + "scan 1000 1 0 0 1 10000:1,20000:2\n");
        const Failure failure = failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); });
        EXPECT_EQ(failure.assertion, c.assertion) << c.extra;
        EXPECT_EQ(failure.hresult, c.hresult) << c.extra;
    }
}

// The header is a multimap: keys 0 to 4 are looked up singly, while key 8 repeats, with each value
// holding a name and a text joined by "|".
TEST_F(LcmsSolutionPluginTest, HeaderItems) {
    registerComponent();
    intf->callOpenForBrowse(writeFile("created 45000.25\nmodified 1e10\ntexts Ann|Bob|Sample 3|S-3|Tray A|17\n"
                                      "comment first run\n"),
                            1, EventSocketPtr());
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    const auto header = intf->callGetHeaderInfo();
    EXPECT_EQ(header.find(0)->second, L"Sample 3");
    EXPECT_EQ(header.find(1)->second, L"S-3");
    EXPECT_EQ(header.find(2)->second, L"first run");
    // Dates are day numbers counted from 30 December 1899, with the time as a fraction: 45000 is
    // 15 March 2023 and .25 is 06:00. The modification date 1e10 is beyond the range of such dates
    // and gives "Invalid DateTime" below instead of a failure.
    EXPECT_EQ(header.find(3)->second, L"2023-03-15 06:00:00");
    EXPECT_EQ(header.find(4)->second, L"Ann");
    std::vector<std::wstring> items;
    for (auto it = header.lower_bound(8); it != header.upper_bound(8); ++it) items.push_back(it->second);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Last Modified Date|Invalid DateTime", L"Last Modified By|Bob",
                                                L"Tray Name|Tray A", L"Vial Number|17"}));
    reopen();
    // Browsing opens the run despite the failing properties; the error surfaces when the header is
    // requested, with the component's own text as argument.
    intf->callOpenForBrowse(writeFile("fail props 80004005\n"), 1, EventSocketPtr());
    const Failure failure = failureOf([&] { intf->callGetHeaderInfo(); });
    EXPECT_EQ(failure.hresult, 0x80040816u);
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"fake props failure"}));
}

// Walks through the states of an interface: refused open, browse open, second open, refused
// parameters and failed open. The order matters, because each step relies on the state the last
// one left.
TEST_F(LcmsSolutionPluginTest, OpenRules) {
    registerComponent();
    const int created = counters().created;
    EXPECT_EQ(failureOf([&] { intf->callOpenForBrowse(writeFile(kSurveyAndMsMs), 2, EventSocketPtr()); }).hresult,
              0x80040804u);
    // Sample 2 is turned down before a component object is created, so the count has not moved.
    EXPECT_EQ(counters().created, created);
    intf->callOpenForBrowse(writeFile(kSurveyAndMsMs), 1, EventSocketPtr());
    EXPECT_TRUE(intf->callIsDataAcquisitionComplete());
    // After a browse open the experiment type is refused with the same code that the last check
    // gets when nothing is open.
    EXPECT_EQ(failureOf([&] { intf->callGetExperimentType(); }).hresult, 0x80040801u);
    EXPECT_EQ(failureOf([&] { open(kSurveyAndMsMs); }).hresult, 0x80040800u);
    reopen();
    OpenParams params;
    params.flags = OpenParams::kPrecursorChargeSet;
    EXPECT_EQ(failureOf([&] { intf->callOpen(writeFile(kSurveyAndMsMs), 1, params, EventSocketPtr(), ProgressPtr()); })
                  .hresult,
              0x8004081Bu);
    // No reopen() is needed here, since the refused open above left the interface unopened.
    const Failure failed = failureOf([&] { open("fail open 80004005\n"); });
    EXPECT_EQ(failed.hresult, 0x80040802u);
    EXPECT_EQ(failed.arguments.at(1), L"fake open failure");
    // The interface still exists, so it is the failed open itself that has to release the
    // component object.
    EXPECT_EQ(counters().alive, 0);
    EXPECT_EQ(failureOf([&] { intf->callGetSampleCount(); }).hresult, 0x80040801u);
}

// Destroying the interface must close the run and release the component object, even if the close
// call reports an error.
TEST_F(LcmsSolutionPluginTest, DestructorClosesAndRevokesEvenWhenCloseFails) {
    registerComponent();
    const Counters before = counters();
    open(kSurveyAndMsMs);
    intf.reset();
    Counters after = counters();
    EXPECT_EQ(after.closed, before.closed + 1);
    EXPECT_EQ(after.alive, 0);

    intf.reset(factory->createIntf());
    open("fail close 80004005\n" + std::string(kSurveyAndMsMs));
    // Shows that an open run holds exactly one object, which gives the later check for zero its
    // meaning.
    EXPECT_EQ(counters().alive, 1);
    intf.reset();
    after = counters();
    // The failing close is counted too: one from the first interface and one from this one make
    // two.
    EXPECT_EQ(after.closed, before.closed + 2);
    EXPECT_EQ(after.alive, 0);
}
