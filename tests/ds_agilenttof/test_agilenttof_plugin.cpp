/*
 * Runs the Agilent TOF plug-in against an in-process fake component whose "WIFF files" are short
 * text scripts written by each test. A test registers the component, writes a script, opens it
 * through the data source interface and compares scans, spectra, header items or the captured
 * failure with what the script dictates. Failures come back as a record holding either an error's
 * codes and arguments or the text of a failed assertion. Log events collect in the fixture's
 * handler, and counters exported by the fake show whether its file was closed and its instances
 * were released.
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
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "platform/com/runtime.h"

using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using raxoeng::OpenParams;
using raxoeng::ProgressPtr;

namespace {

// A snapshot of totals that run on while the fake library is loaded. Compare closed with an
// earlier snapshot; alive can be compared with a plain number.
struct Counters {
    int created = 0, alive = 0, closed = 0;
};

class AgilentTofPluginTest : public FakeComponentPluginTest {
protected:
    AgilentTofPluginTest()
        : FakeComponentPluginTest({"agilenttof", AGILENTTOF_PLUGIN, "ds_agilenttof_get_intf_factory", FAKE_TOF_DATA}) {}

    // The function is looked up by name, which does not check its type, so the pointer type here
    // must be kept equal to the signature of FakeTofCounters.
    Counters counters() {
        Counters c;
        exportedFunction<void (*)(int*, int*, int*)>(component, "FakeTofCounters")(&c.created, &c.alive, &c.closed);
        return c;
    }

    std::wstring writeFile(const std::string& content) { return writeRun(content, ".wiff"); }
    raxoeng::ScanTable open(const std::string& content, int32_t sample = 1) {
        return intf->callOpen(writeFile(content), sample, OpenParams(), handler.socket(), ProgressPtr());
    }
};

// Two periods; the first has two experiments whose cycles share their retention times.
const char* const kTwoPeriods =
    "period\n"
    "experiment 0 1 8\n"
    "cycle 1.5 100 100:1,101:2,102:3\n"
    "cycle 3.0 110 100:1\n"
    "experiment 1 1 8\n"
    "cycle 1.5 200 200:5,201:6\n"
    "cycle 3.0 210 -\n"
    "period\n"
    "experiment 5 1 8\n"
    "cycle 2.0 300 300:7\n";

}  // namespace

// registerComponent() is left out on purpose: the library and its export are there, but the
// component's class is not registered. 0x80040154 in the log arguments is the COM code for that,
// REGDB_E_CLASSNOTREG.
TEST_F(AgilentTofPluginTest, ExportWithoutComponentWarnsAndGivesNoFactory) {
    EXPECT_EQ(exported(raxoeng::kInterfaceVersion, handler.socket()), nullptr);
    ASSERT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020001}));
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events()[0].get());
    EXPECT_EQ(log->level(), 2);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"Agilent wiff", L"0x80040154"}));
    handler.clear();
    // The component is still unregistered, yet the message is a different one and the only one, so
    // the version is checked before the component is looked for.
    EXPECT_EQ(exported(15, handler.socket()), nullptr);
    EXPECT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020000}));
    handler.clear();
    // Without a socket the refusal must still work, silently.
    EXPECT_EQ(exported(13, EventSocketPtr()), nullptr);
    EXPECT_TRUE(handler.events().empty());
}

TEST_F(AgilentTofPluginTest, FileOfAnotherMakerIsRefused) {
    registerComponent();
    // The rest of the script is valid, so the type line alone causes the refusal.
    const Failure failure = failureOf([&] { open("type 1\n" + std::string(kTwoPeriods)); });
    EXPECT_EQ(failure.hresult, 0x80040802u);
    EXPECT_EQ(failure.messageId, 0xC8020003u);
    ASSERT_EQ(failure.arguments.size(), 2u);
    EXPECT_EQ(failure.arguments[1], L"File type is not Agilent TOF");
    // The whole list is compared, so the refused open must log this one event and no other.
    ASSERT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0x4C033E80}));
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events()[0].get());
    EXPECT_EQ(log->level(), 5);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"1", L"MDS-SCIEX"}));
    // Nothing of the refused open is kept: the component instance is gone again.
    EXPECT_EQ(counters().alive, 0);
    // The object counts as not open after the refusal, so it answers with the same code as one
    // that was never opened.
    EXPECT_EQ(failureOf([&] { intf->callGetSampleCount(); }).hresult, 0x80040801u);
}

TEST_F(AgilentTofPluginTest, SampleNumbers) {
    registerComponent();
    struct Case {
        std::string content;
        int32_t sample;
        uint32_t hresult;
    };
    // Sample numbers start at 1: with one sample, 1 opens while 0 and 2 are out of range. A
    // negative count is refused with another code even for sample 1, since the count itself is
    // then unusable.
    const Case cases[] = {
        {"samples 1\n", 1, 0},
        {"samples 1\n", 2, 0x80040804},
        {"samples 1\n", 0, 0x80040804},
        {"samples 3\n", 3, 0},
        {"samples -1\n", 1, 0x80040802},
    };
    for (const Case& c : cases) {
        reopen();
        // Opening for browsing is enough here, and it lets the scripts do without periods and
        // experiments.
        const Failure failure = failureOf([&] { intf->callOpenForBrowse(writeFile(c.content), c.sample, EventSocketPtr()); });
        EXPECT_EQ(failure.hresult, c.hresult) << c.content << c.sample;
        if (c.hresult == 0) {
            // Skips the 8 characters of "samples " and stops at the line end: "samples 3\n" gives
            // 3.
            EXPECT_EQ(intf->callGetSampleCount(), std::stoi(c.content.substr(8)));
        }
    }
}

// Scans are merged over periods and experiments by time. The times are 1.5 and 3.0 for both
// experiments of period 0 and 2.0 for period 1, so the order is 1.5, 1.5, 2.0, 3.0, 3.0. At equal
// times experiment 0 must stay ahead of experiment 1, which an unstable sort would not ensure.
TEST_F(AgilentTofPluginTest, ScansInTimeOrderKeepPeriodAndExperimentOrder) {
    registerComponent();
    const auto table = open(kTwoPeriods);
    ASSERT_EQ(table->size(), 5u);
    struct Expected {
        double seconds;
        double tic;
        int32_t period, cycle, experiment, polarity;
    };
    // Polarity 0 and 1 pass through unchanged; the 5 of the second period is no known value and
    // becomes -1.
    const Expected expected[] = {
        {1.5, 100, 0, 0, 0, 0}, {1.5, 200, 0, 0, 1, 1}, {2.0, 300, 1, 0, 0, -1},
        {3.0, 110, 0, 1, 0, 0}, {3.0, 210, 0, 1, 1, 1},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const raxoeng::ScanHeader& scan = table->at(i);
        // Ids start at 1 and follow the sorted order, so they say nothing about the period.
        EXPECT_EQ(scan.id, i + 1);
        EXPECT_EQ(scan.retentionTime, expected[i].seconds) << i;
        EXPECT_EQ(scan.intensity, expected[i].tic) << i;
        EXPECT_EQ(scan.label.kind, 0);
        EXPECT_EQ(scan.label.pce.period, expected[i].period) << i;
        EXPECT_EQ(scan.label.pce.cycle, expected[i].cycle) << i;
        EXPECT_EQ(scan.label.pce.experiment, expected[i].experiment) << i;
        EXPECT_EQ(scan.scanType.scanClass, 0);
        EXPECT_EQ(scan.scanType.msLevel, 1);
        EXPECT_EQ(scan.scanType.ionPolarity, expected[i].polarity) << i;
        EXPECT_EQ(scan.precursorId, raxoeng::kUnknownScanId);
        EXPECT_EQ(scan.precursorCharge, raxoeng::kUnknownCharge);
        EXPECT_EQ(scan.precursorMz, 0.0);
    }
    EXPECT_EQ(intf->callGetExperimentType(), 1);
    EXPECT_EQ(intf->callGetTICStyle(), 1);
    EXPECT_FALSE(intf->callIsCentroided());
    EXPECT_TRUE(intf->callIsDataAcquisitionComplete());

    // Scan 2 is experiment 1's first cycle: its spectrum comes from that experiment.
    const auto spectrum = intf->callGetRawSpectrum(2, handler.socket());
    ASSERT_EQ(spectrum->points->size(), 2u);
    EXPECT_EQ(spectrum->points->at(1).mz, 201.0);
    EXPECT_EQ(spectrum->points->at(1).intensity, 6.0);
    EXPECT_EQ(spectrum->formatCode, 2);
    EXPECT_EQ(spectrum->profileState, 1);
    EXPECT_EQ(handler.logMessageIds().back(), 0x4C030004u);
    // Scan 5 is the second cycle of experiment 1, written with "-": no points is a valid spectrum
    // and not an error, but its profile state is 0 instead of 1.
    const auto empty = intf->callGetRawSpectrum(5, EventSocketPtr());
    EXPECT_TRUE(empty->points->empty());
    EXPECT_EQ(empty->profileState, 0);
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info);
    EXPECT_EQ(info.pointCount, 3);
    EXPECT_FALSE(info.centroided);
    // Five scans make 1 to 5 the valid ids; one past the end and zero are both refused.
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(6, EventSocketPtr()); }).hresult, 0x80040808u);
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(0, EventSocketPtr()); }).hresult, 0x80040808u);
}

TEST_F(AgilentTofPluginTest, OneScanIsAnMsExperimentOfCentroidedData) {
    registerComponent();
    // The first experiment has no cycles, but it keeps its index, so the only scan is labelled
    // experiment 1. That scan's own format is 1, yet the file counts as centroided: the format 2
    // of the empty experiment is enough.
    const auto table = open("period\nexperiment 0 2 8\nexperiment 0 1 8\ncycle 4 1 500:1\n");
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(table->at(0).label.pce.experiment, 1);
    EXPECT_EQ(intf->callGetExperimentType(), 0);
    EXPECT_TRUE(intf->callIsCentroided());
    EXPECT_EQ(intf->callGetRawSpectrum(1, EventSocketPtr())->formatCode, 0);
}

// The component's answers are compared with each other before the scan list is built. A
// contradiction ends in an assertion with its text and no error code; a negative count or a
// failing call ends in an error with a code and no assertion text.
TEST_F(AgilentTofPluginTest, InconsistentComponentAnswersFailTheOpen) {
    registerComponent();
    // Two cycles, so both arrays have two elements. Lines appended to this text apply to this
    // experiment, the latest one.
    const std::string experiment = "period\nexperiment 0 1 8\ncycle 1 1 1:1\ncycle 2 1 1:1\n";
    struct Case {
        std::string content;
        std::wstring assertion;
        uint32_t hresult;
    };
    // ticlength 3 sets three intensities against two times, and cyclecount 5 contradicts two
    // chromatogram points. The huge count must end in the same plain refusal as the 5.
    const Case cases[] = {
        {experiment + "ticlength 3\n", L"Array size mismatch", 0},
        {experiment + "cyclecount 5\n", L"TIC and cycle count mismatch", 0},
        {experiment + "cyclecount 2000000000\n", L"TIC and cycle count mismatch", 0},
        {experiment + "lbound 1\n", L"Unexpected lower bound", 0},
        {"period\nexperiment 0 1 7\ncycle 1 1 1:1\n", L"Wrong scan type", 0},
        {experiment + "cyclecount -5\n", L"", 0x8004081A},
        {experiment + "fail periods 80004005\n", L"", 0x8004081A},
    };
    for (const Case& c : cases) {
        reopen();
        const Failure failure = failureOf([&] { open(c.content); });
        EXPECT_EQ(failure.assertion, c.assertion) << c.content;
        EXPECT_EQ(failure.hresult, c.hresult) << c.content;
    }
}

TEST_F(AgilentTofPluginTest, SpectrumArraysOfDifferentLengthsAreRefused) {
    registerComponent();
    // Two masses against one intensity. The open succeeds because spectra are read only on
    // request, so the mismatch shows up in the call below.
    open("speclength 1\nperiod\nexperiment 0 1 8\ncycle 1 1 1:1,2:2\n");
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }).assertion, L"Array size mismatch");
    reopen();
    open("fail spectrum 80004005\nperiod\nexperiment 0 1 8\ncycle 1 1 1:1\n");
    const Failure failure = failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); });
    EXPECT_EQ(failure.hresult, 0x8004081Cu);
    // The second argument is the text the fake recorded as COM error information, so this also
    // shows that the component's own words reach the user.
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"1", L"fake spectrum failure"}));
}

TEST_F(AgilentTofPluginTest, BrowsingReadsNoScans) {
    registerComponent();
    intf->callOpenForBrowse(writeFile(kTwoPeriods), 1, EventSocketPtr());
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    // Browsing gives the sample count but no scan data, so questions about scans get the code of
    // an object that is not open.
    EXPECT_EQ(failureOf([&] { intf->callGetExperimentType(); }).hresult, 0x80040801u);
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }).hresult, 0x80040801u);
    // The object is nevertheless open: a second open is refused until reopen().
    EXPECT_EQ(failureOf([&] { open(kTwoPeriods); }).hresult, 0x80040800u);
    reopen();
    OpenParams params;
    // A scan type filter in the parameters is refused rather than ignored, although the file is
    // valid.
    params.flags = OpenParams::kScanTypeSet;
    EXPECT_EQ(failureOf([&] { intf->callOpen(writeFile(kTwoPeriods), 1, params, EventSocketPtr(), ProgressPtr()); })
                  .hresult,
              0x8004081Bu);
}

TEST_F(AgilentTofPluginTest, HeaderItems) {
    registerComponent();
    // 1700000000 seconds after 1970 is 2023-11-14 22:13:20 in UTC, the text expected for key 3.
    intf->callOpenForBrowse(writeFile("info 1700000000 Sample A|ID-7|a comment|acq.m|proc.m\n"
                                      "source ESI\nparam Gas Temp|325\nparam Vcap|\n"),
                            1, EventSocketPtr());
    const auto header = intf->callGetHeaderInfo();
    EXPECT_EQ(header.find(0)->second, L"Sample A");
    EXPECT_EQ(header.find(1)->second, L"ID-7");
    EXPECT_EQ(header.find(2)->second, L"a comment");
    EXPECT_EQ(header.find(3)->second, L"2023-11-14 22:13:20");
    EXPECT_EQ(header.find(7)->second, L"acq.m");
    std::vector<std::wstring> items;
    // Key 8 holds several entries, so the whole range is read. Their order counts: process method,
    // ion source, then the parameters as the component lists them. "Vcap|" keeps its separator
    // although the value is empty.
    for (auto it = header.lower_bound(8); it != header.upper_bound(8); ++it) items.push_back(it->second);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Process Method|proc.m", L"Ion Source|ESI", L"Gas Temp|325", L"Vcap|"}));
    reopen();
    // The open succeeds despite the failing call, because the parameters are fetched only when the
    // header is asked for.
    intf->callOpenForBrowse(writeFile("fail params 80004005\n"), 1, EventSocketPtr());
    const Failure failure = failureOf([&] { intf->callGetHeaderInfo(); });
    EXPECT_EQ(failure.hresult, 0x80040816u);
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"fake params failure"}));
}

TEST_F(AgilentTofPluginTest, DestructorClosesAndRevokesEvenWhenCloseFails) {
    registerComponent();
    const Counters before = counters();
    open(kTwoPeriods);
    // Destroying the interface object is what closes the component's file and releases the
    // instance.
    intf.reset();
    Counters after = counters();
    EXPECT_EQ(after.closed, before.closed + 1);
    EXPECT_EQ(after.alive, 0);

    intf.reset(factory->createIntf());
    // The fake counts a close before failing it, so the second object also adds one, and the
    // instance must be released even though the close returned an error.
    open("fail close 80004005\n" + std::string(kTwoPeriods));
    EXPECT_EQ(counters().alive, 1);
    intf.reset();
    after = counters();
    EXPECT_EQ(after.closed, before.closed + 2);
    EXPECT_EQ(after.alive, 0);
}

// The component's file is closed as soon as an open fails after the component opened it,
// and only once: the object is closed again, so its destructor has nothing left to close.
TEST_F(AgilentTofPluginTest, AFailedOpenClosesTheComponentsFileOnce) {
    registerComponent();
    const std::string experiment = "period\nexperiment 0 1 8\ncycle 1 1 1:1\n";
    struct Case {
        const char* what;
        std::string content;
        int32_t sample;
        bool browse;
        uint32_t hresult;
        // Close calls expected by the time the open has returned, before the interface object is
        // destroyed.
        int closedByFailure;
    };
    // The first four cases fail after the component has opened its file, so the plug-in must close
    // it. In "file not opened" the component's own open fails and there is nothing to close.
    const Case cases[] = {
        {"sample refused", "samples 1\n", 2, true, 0x80040804, 1},
        {"sample count refused", "samples -1\n", 1, true, 0x80040802, 1},
        {"sample count fails", "fail samples 80004005\n", 1, true, 0x80040802, 1},
        {"scan list fails", experiment + "cyclecount -5\n", 1, false, 0x8004081A, 1},
        {"file not opened", "fail open 80004005\n", 1, true, 0x80040802, 0},
        {"opened", experiment, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        reopen();
        // Taken after reopen(), so closes caused by replacing the previous object are not counted.
        const int before = counters().closed;
        const std::wstring path = writeFile(c.content);
        const Failure failure = failureOf([&] {
            if (c.browse) {
                intf->callOpenForBrowse(path, c.sample, EventSocketPtr());
            } else {
                intf->callOpen(path, c.sample, OpenParams(), handler.socket(), ProgressPtr());
            }
        });
        EXPECT_EQ(failure.hresult, c.hresult) << c.what;
        EXPECT_EQ(counters().closed, before + c.closedByFailure) << c.what;
        intf.reset();
        // Only a successful open leaves a close to the destructor: 0 before and 1 after. For a
        // failed open the number must not change again.
        EXPECT_EQ(counters().closed, before + (c.hresult == 0 ? 1 : c.closedByFailure)) << c.what;
        EXPECT_EQ(counters().alive, 0) << c.what;
    }
}
