/*
 * Runs the Xcalibur plug-in against the fake raw-file component, with each run described as text.
 * Except for the first test, which needs the component to be absent, every test calls
 * registerComponent() before it uses intf. The fixture writes the text to a .raw file and opens
 * it; the tests then compare the scan table, spectra and header items with the numbers in that
 * text. Failing opens are wrapped in failureOf(), and reopen() separates most of them from the
 * next open.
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
#include "pal/str_cvt_error.h"
#include "platform/com/runtime.h"

using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using raxoeng::OpenParams;
using raxoeng::ProgressPtr;

namespace {

class XcaliburPluginTest : public FakeComponentPluginTest {
protected:
    XcaliburPluginTest()
        : FakeComponentPluginTest({"xcalibur", XCALIBUR_PLUGIN, "ds_xcalibur_get_intf_factory", FAKE_RAW_FILE}) {}

    std::wstring writeRaw(const std::string& content) { return writeRun(content, ".raw"); }
    // Opens sample 1 with default parameters and no progress object. Messages go to the fixture's
    // handler.
    raxoeng::ScanTable open(const std::string& content) {
        return intf->callOpen(writeRaw(content), 1, OpenParams(), handler.socket(), ProgressPtr());
    }
};

// Ten centroided full scans whose values follow from their number: scan 7 has 3.5 minutes, a total
// of 700 and the points 7:1 and 8:2. There is no last line, so the component derives 14.
std::string scansFrom5To14() {
    std::string text = "first 5\n";
    for (int s = 5; s <= 14; ++s)
        text += "scan " + std::to_string(s * 0.5) + " " + std::to_string(s * 100) + " 1 - - " + std::to_string(s) +
                ":1," + std::to_string(s + 1) + ":2 + c Full ms [100-2000]\n";
    return text;
}

}  // namespace

// 0x80040154 is COM's code for a class that is not registered. Interface version 13 is refused
// with a different message.
TEST_F(XcaliburPluginTest, ExportWithoutComponentWarnsAndGivesNoFactory) {
    EXPECT_EQ(exported(raxoeng::kInterfaceVersion, handler.socket()), nullptr);
    // Has to be an ASSERT: the next line reads the first event, which does not exist if nothing
    // was logged.
    ASSERT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020001}));
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events()[0].get());
    EXPECT_EQ(log->level(), 2);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"Thermo Xcalibur", L"0x80040154"}));
    // Without this the first warning would still be in the list compared below.
    handler.clear();
    EXPECT_EQ(exported(13, handler.socket()), nullptr);
    EXPECT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0xCC020000}));
}

TEST_F(XcaliburPluginTest, ScanNumbersFrom5GiveIdsFrom1) {
    registerComponent();
    const auto table = open(scansFrom5To14());
    ASSERT_EQ(table->size(), 10u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(table->at(i).id, i + 1);
    // Index 2 is scan number 7. Its 3.5 minutes become 210 seconds in the table.
    EXPECT_DOUBLE_EQ(table->at(2).retentionTime, 7 * 0.5 * 60);
    EXPECT_EQ(table->at(2).intensity, 700.0);
    EXPECT_EQ(table->at(2).scanType.msLevel, 1);
    // Spectra are asked for by ID, not by scan number: ID 3 is scan 7, hence the m/z values 7 and
    // 8.
    const auto spectrum = intf->callGetRawSpectrum(3, EventSocketPtr());
    ASSERT_EQ(spectrum->points->size(), 2u);
    EXPECT_EQ(spectrum->points->at(0).mz, 7.0);
    EXPECT_EQ(spectrum->points->at(1).mz, 8.0);
    EXPECT_EQ(spectrum->formatCode, 0);
    EXPECT_TRUE(intf->callIsCentroided());
    EXPECT_EQ(intf->callGetExperimentType(), 1);
    EXPECT_EQ(intf->callGetTICStyle(), 1);
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(9, info);
    EXPECT_EQ(info.pointCount, 2);
    EXPECT_TRUE(info.centroided);
}

// A full open fails while the acquiring line is present. Browsing the same content works and gives
// the sample count, but reading a spectrum after it fails.
TEST_F(XcaliburPluginTest, FileBeingAcquiredCanOnlyBeBrowsed) {
    registerComponent();
    const std::string content = "acquiring 1\n" + scansFrom5To14();
    EXPECT_EQ(failureOf([&] { open(content); }).hresult, 0x80040821u);
    reopen();
    intf->callOpenForBrowse(writeRaw(content), 1, EventSocketPtr());
    EXPECT_FALSE(intf->callIsDataAcquisitionComplete());
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }).hresult, 0x80040801u);
}

// A set parameter flag and a sample number other than 1 are refused with separate codes.
TEST_F(XcaliburPluginTest, OpenTakesNoParameters) {
    registerComponent();
    OpenParams params;
    params.flags = OpenParams::kCentroidedSet;
    EXPECT_EQ(failureOf([&] { intf->callOpen(writeRaw(scansFrom5To14()), 1, params, EventSocketPtr(), ProgressPtr()); })
                  .hresult,
              0x8004081Bu);
    EXPECT_EQ(failureOf([&] { intf->callOpenForBrowse(writeRaw(scansFrom5To14()), 2, EventSocketPtr()); }).hresult,
              0x80040804u);
}

// The zoom scan has charge 3 and covers 500 to 510. The ms2 scan at 505 lies in that range and
// takes over the 3, while the one at 600 lies outside and stays unknown. The last scan has its own
// precursor record, whose 700.25 and charge 2 win over the 700.00 of the filter.
TEST_F(XcaliburPluginTest, ChargesAndPrecursorsOfMsMsScans) {
    registerComponent();
    const auto table = open(
        "scan 1 10 0 - - 1:1 + c Full ms [100-2000]\n"
        "scan 2 10 0 3 - 1:1 + c Z ms [500-510]\n"
        "scan 3 10 0 - - 1:1 + c Full ms2 505.00@cid35 [100-1000]\n"
        "scan 4 10 0 - - 1:1 + c Full ms2 600.00@cid35 [100-1000]\n"
        "scan 5 10 0 - 700.25:2 1:1 + c Full ms2 700.00@cid35 [100-1000]\n");
    ASSERT_EQ(table->size(), 5u);
    EXPECT_EQ(table->at(1).precursorCharge, 3);
    EXPECT_EQ(table->at(2).precursorCharge, 3);
    EXPECT_EQ(table->at(2).precursorMz, 505.0);
    EXPECT_EQ(table->at(3).precursorCharge, raxoeng::kUnknownCharge);
    EXPECT_EQ(table->at(4).precursorCharge, 2);
    EXPECT_EQ(table->at(4).precursorMz, 700.25);
    // The survey scan of an MS/MS scan is the latest scan of a lower level: here the zoom scan.
    EXPECT_EQ(table->at(0).precursorId, raxoeng::kUnknownScanId);
    EXPECT_EQ(table->at(1).precursorId, 1u);
    EXPECT_EQ(table->at(2).precursorId, 2u);
    EXPECT_EQ(table->at(4).precursorId, 2u);
    // Full, zoom and ms2 scans occur together here, a combination that the experimentType table in
    // test_scan_filter.cpp does not list.
    EXPECT_EQ(intf->callGetExperimentType(), 4);
}

TEST_F(XcaliburPluginTest, FullScansAreTheSurveyScansOfTheirMsMsScans) {
    registerComponent();
    const auto table = open("scan 1 10 0 - - 1:1 + c Full ms\nscan 2 10 0 - - 1:1 + c Full ms2 505@cid\n"
                            "scan 3 10 0 - - 1:1 + c Full ms2 506@cid\nscan 4 10 0 - - 1:1 + c Full ms\n"
                            "scan 5 10 0 - - 1:1 + c Full ms2 507@cid\n");
    // Full scans have no survey scan, even when another full scan precedes them. Scans 2 and 3
    // share survey scan 1, and scan 5 belongs to 4, the latest full scan before it.
    const std::vector<uint32_t> expected{raxoeng::kUnknownScanId, 1, 1, raxoeng::kUnknownScanId, 4};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(table->at(i).precursorId, expected[i]) << i;
    EXPECT_EQ(intf->callGetExperimentType(), 5);
}

// No scan of a lower level precedes either ms2 scan, so both precursor IDs stay unknown.
TEST_F(XcaliburPluginTest, MsMsOnlyRunsHaveNoSurveyScans) {
    registerComponent();
    const auto table = open("scan 1 10 0 - - 1:1 + c Full ms2 505.00@cid35\nscan 2 10 0 - - 1:1 + c Full ms2 506@cid\n");
    EXPECT_EQ(table->at(0).precursorId, raxoeng::kUnknownScanId);
    EXPECT_EQ(table->at(1).precursorId, raxoeng::kUnknownScanId);
    EXPECT_EQ(intf->callGetExperimentType(), 3);
}

TEST_F(XcaliburPluginTest, InconsistentRecordsFailTheOpen) {
    registerComponent();
    // An ms3 scan needs two precursor records, but the scan line supplies only 500:2. The two
    // precursors in the filter do not make up for it.
    EXPECT_EQ(failureOf([&] { open("scan 1 10 0 - 500:2 1:1 + c Full ms3 500@cid 400@cid\n"); }).assertion,
              L"Precursor count does not match MS level");
    reopen();
    // The scan numbers run from 1 to 1, yet the chromatogram reports five points.
    EXPECT_EQ(failureOf([&] { open("chrocount 5\nscan 1 10 0 - - 1:1 + c Full ms\n"); }).assertion,
              L"Scan count mismatch");
    reopen();
    // A scan range of two billion scans sizes nothing before the chromatogram disagrees.
    EXPECT_EQ(failureOf([&] { open("first 0\nlast 2147483646\nscan 1 10 0 - - 1:1 + c Full ms\n"); }).assertion,
              L"Scan count mismatch");
    reopen();
    // A chromatogram that claims more points than its array holds is refused.
    EXPECT_EQ(failureOf([&] { open("last 3\nchrocount 3\nscan 1 10 0 - - 1:1 + c Full ms\n"); }).hresult, 0x8004081Au);
    reopen();
    EXPECT_THROW(open("scan 1 10 0 - - 1:1 + c Full ms2x\n"), PAL::StrCvtError);
}

// Both scans are profile scans with the same points and differ in the analyser word of the filter:
// FTMS gives format 2 and profile state 1, ITMS gives 1 and 0. The centroided scans of the earlier
// test gave format 0.
TEST_F(XcaliburPluginTest, SpectrumFormatFollowsCentroidingAndFtms) {
    registerComponent();
    open("scan 1 10 0 - - 1:1,2:2,3:3,4:4,5:5 FTMS + p NSI Full ms [100-2000]\n"
         "scan 2 10 0 - - 1:1,2:2,3:3,4:4,5:5 ITMS + p NSI Full ms [100-2000]\n");
    EXPECT_FALSE(intf->callIsCentroided());
    const auto ftms = intf->callGetRawSpectrum(1, EventSocketPtr());
    EXPECT_EQ(ftms->formatCode, 2);
    EXPECT_EQ(ftms->profileState, 1);
    const auto itms = intf->callGetRawSpectrum(2, EventSocketPtr());
    EXPECT_EQ(itms->formatCode, 1);
    EXPECT_EQ(itms->profileState, 0);
}

TEST_F(XcaliburPluginTest, ComponentFailuresUseTheComponentTexts) {
    registerComponent();
    // The component's 80002114 does not reach the caller as the result code; it selects the text
    // passed as the second argument.
    const Failure atOpen = failureOf([&] { open("fail open 80002114\n"); });
    EXPECT_EQ(atOpen.hresult, 0x80040802u);
    EXPECT_EQ(atOpen.arguments.at(1), L"File not found");
    reopen();
    // The open itself succeeds, because the fake component returns this code only when a mass list
    // is requested.
    open("fail spectrum 80002113\nscan 1 10 0 - - 1:1 + c Full ms\n");
    const Failure atRead = failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); });
    EXPECT_EQ(atRead.hresult, 0x8004081Cu);
    EXPECT_EQ(atRead.arguments, (std::vector<std::wstring>{L"1", L"File is not valid"}));
    reopen();
    // One point is stored but a billion are reported. The read must fail with the same code as a
    // component failure.
    open("listsize 1000000000\nscan 1 10 0 - - 1:1 + c Full ms\n");
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }).hresult, 0x8004081Cu);
}

TEST_F(XcaliburPluginTest, HeaderItemsAndClose) {
    registerComponent();
    intf->callOpenForBrowse(writeRaw("name Sample 1\noperator Ann\nvial 2:A,3\nscan 1 10 0 - - 1:1 + c Full ms\n"), 1,
                            EventSocketPtr());
    const auto header = intf->callGetHeaderInfo();
    EXPECT_EQ(header.find(0)->second, L"Sample 1");
    // The fake component's fixed date 45000.25, formatted.
    EXPECT_EQ(header.find(3)->second, L"2023-03-15 06:00:00");
    EXPECT_EQ(header.find(4)->second, L"Ann");
    EXPECT_EQ(header.find(5)->second, L"66");
    std::vector<std::wstring> items;
    // Key 8 occurs several times, so the whole range is collected, in order. An item without a
    // value is still listed, as "Process Method|" shows.
    for (auto it = header.lower_bound(8); it != header.upper_bound(8); ++it) items.push_back(it->second);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Process Method|", L"Vial Position|2:A,3", L"Injection Volume|5",
                                                L"Dilution Factor|1", L"Mass Resolution|0.5", L"Low Mass|50",
                                                L"High Mass|2000"}));
    // The counter covers every object the loaded component has closed so far, so only the
    // difference is meaningful.
    const int closedBefore = exportedFunction<int (*)()>(component, "FakeRawFileClosed")();
    // Dropping the interface must close the raw file exactly once.
    intf.reset();
    EXPECT_EQ(exportedFunction<int (*)()>(component, "FakeRawFileClosed")(), closedBefore + 1);
}
