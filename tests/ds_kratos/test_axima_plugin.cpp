// The Shimadzu Axima plug-in end to end, through the plug-in manager: open, scan table,
// header, spectra, ion-trap and fragment precursors, compressed data sets, LC spot plates
// with their MS/MS runs, and the refusals of bad requests and damaged files.

#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "axima_fixture.h"
#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "kratos_intf.h"
#include "kratos_spot_search.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/log_event.h"
#include "pal/progress.h"
#include "pal/recording_event_handler.h"

using namespace axima_fixture;
using raxoeng::AximaIntf;
using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using raxoeng::ScanHeader;

namespace {

// The code of the AppError that the action throws, or 0 when it returns normally. Another kind of
// exception passes through to the caller. The cast to unsigned lets the tests compare with
// literals such as 0x80040801u without a signed mismatch.
uint32_t hresultOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AppError& e) {
        return static_cast<uint32_t>(e.hresult());
    }
    return 0;
}

// The values stored under key 8, which can occur many times in one header. They keep the
// container's order, and the header test compares that order as well as the texts.
std::vector<std::wstring> extendedItems(const raxoeng::HeaderInfo& info) {
    std::vector<std::wstring> items;
    const auto range = info.equal_range(8);
    for (auto it = range.first; it != range.second; ++it) items.push_back(it->second);
    return items;
}

std::wstring headerItem(const raxoeng::HeaderInfo& info, int32_t key) {
    const auto found = info.find(key);
    return found == info.end() ? L"<none>" : found->second;
}

std::vector<double> intensities(const raxoeng::DsSpectrum& spectrum) {
    std::vector<double> values;
    for (const auto& p : *spectrum.points) values.push_back(p.intensity);
    return values;
}

// The length is bounded by the array's size because a label that fills the array would have no
// terminating zero. The kind is checked here too, so a test that reads a label also verifies that
// it is a well label.
std::string labelOf(const ScanHeader& header) {
    EXPECT_EQ(header.label.kind, 3);
    return std::string(header.label.well, strnlen(header.label.well, sizeof header.label.well));
}

// Each test gets its own interface object from the plug-in manager. An interface takes one open: a
// later one on the same object is refused with 0x80040800, so tests that open several times create
// further objects from the factory.
class AximaPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testFolder();
        base = folder + "/s1";
        // The factory stays a plain pointer that the fixture does not delete; the interface made
        // by it belongs to the fixture's unique_ptr.
        factory = raxoeng::DsiFactoryMgr::instance()->getFactory(7, EventSocketPtr());
        intf.reset(factory->createIntf());
    }

    // The path goes through fileNameToWide and not fromUtf8, so that names whose bytes are not
    // valid UTF-8 can be opened too. Events of the open land in the handler, where a test can
    // compare them.
    raxoeng::ScanTable open(const std::string& path, int32_t sample = 1) {
        return intf->callOpen(PAL::fileNameToWide(path), sample, raxoeng::OpenParams(), handler.socket(),
                              raxoeng::ProgressPtr());
    }

    std::string folder;
    // Path of the data set without an ending; the tests append .run, .stats, .raw and .cal to it.
    std::string base;
    raxoeng::DataSourceIntfFactory* factory = nullptr;
    std::unique_ptr<DataSourceIntf> intf;
    PAL::RecordingEventHandler handler;
};

// Three samples in slots A1, B1 and C1, each with its own statistics record and spectrum.
DataSet threeSamples() {
    DataSet set = simpleDataSet();
    set.run.slots.resize(3, set.run.slots[0]);
    const char* names[] = {"A1", "B1", "C1"};
    std::string raw;
    for (uint32_t i = 0; i < 3; ++i) {
        set.run.slots[i].name = names[i];
        // The offsets 0, 80 and 160 pick the first, second and third statistics record, so the
        // records must stay in slot order.
        set.run.slots[i].statsOffset = 80 * i;
        set.run.slots[i].secondText = std::string(names[i]) + "-00:00:0" + std::to_string(i);
        // The blocks hold {1, 10}, {2, 20} and {3, 30}. The values, and the sums 11, 22 and 33,
        // tell which sample a spectrum came from.
        const std::string spectrum = dataBlock({i + 1, 10 * (i + 1)});
        // The size of raw is taken before the block is appended, which makes it the offset at
        // which this sample's block starts. Appending first would point each record at the block
        // after its own.
        set.stats.push_back(StatsSpec{static_cast<uint32_t>(raw.size()), 2, false});
        raw += spectrum;
    }
    // The record that came with simpleDataSet is still at the front. Left there, it would shift
    // the others by one and slot A1 would read the wrong record.
    set.stats.erase(set.stats.begin());
    set.raw = raw;
    return set;
}

}  // namespace

TEST_F(AximaPluginTest, OpensListsScansAndReturnsSpectra) {
    writeDataSet(base, simpleDataSet());
    const auto table = open(base + ".run");
    ASSERT_EQ(table->size(), 1u);
    const ScanHeader& scan = (*table)[0];
    EXPECT_EQ(scan.id, 1u);
    EXPECT_EQ(scan.scanType.scanClass, 0);
    EXPECT_EQ(scan.scanType.msLevel, 1);
    EXPECT_EQ(scan.scanType.ionPolarity, 0);
    EXPECT_EQ(labelOf(scan), "A1");
    EXPECT_EQ(scan.retentionTime, 0.0);
    EXPECT_EQ(scan.intensity, 0.0);
    EXPECT_EQ(scan.precursorMz, 0.0);
    EXPECT_EQ(scan.precursorCharge, raxoeng::kUnknownCharge);
    EXPECT_EQ(scan.precursorId, raxoeng::kUnknownScanId);
    // Compared before the spectrum is read, because that call gets the same handler and could add
    // events of its own.
    EXPECT_EQ(handler.logMessageIds(), std::vector<uint32_t>{0x4C020006});
    EXPECT_EQ(handler.logLevels(), std::vector<int32_t>{4});

    const auto spectrum = intf->callGetRawSpectrum(1, handler.socket());
    EXPECT_EQ(spectrum->formatCode, 2);
    EXPECT_EQ(spectrum->profileState, 0);
    // The stored values are 10, 11 and 12, and the two zeros at the end count as points as well:
    // the point count below is 5, not 3.
    EXPECT_EQ(intensities(*spectrum), (std::vector<double>{10, 11, 12, 0, 0}));
    EXPECT_EQ((*spectrum->points)[0].mz, 100.0);
    // The table has one row, yet scan number 5 gives the same spectrum: a plain run does not check
    // the number. A spot plate does, and refuses a number beyond its table.
    EXPECT_EQ(intensities(*intf->callGetRawSpectrum(5, handler.socket())), intensities(*spectrum));

    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info);
    EXPECT_EQ(info.pointCount, 5);
    EXPECT_FALSE(info.centroided);
    EXPECT_FALSE(intf->callIsCentroided());
    EXPECT_EQ(intf->callGetTICStyle(), 1);
    EXPECT_EQ(intf->callGetExperimentType(), 0);
    EXPECT_TRUE(intf->callIsDataAcquisitionComplete());
    EXPECT_EQ(intf->callGetSampleCount(), 1);
}

// A data set named in Latin-1 in a folder so named (names Linux allows, no UTF-8) opens by its
// bytes, its spectrum read from a compressed file too.
TEST_F(AximaPluginTest, ADataSetOfAnyNameOpens) {
    // In Latin-1 the byte E9 stands for an accented e. In UTF-8 it would open a three-byte
    // sequence, which the t after it breaks, so a strict conversion could not carry this name. The
    // t also ends the hex escape, as it is no hex digit.
    const std::string latin1 = folder + "/dossier-\xE9t\xE9";
    ASSERT_EQ(::mkdir(latin1.c_str(), 0700), 0);
    const std::string named = latin1 + "/caf\xE9";
    writeDataSet(named, simpleDataSet());
    // From here on the spectrum exists only as .raw.gz, so the decompression has to cope with the
    // odd bytes in both folder and file name.
    gzipFile(named + ".raw");
    const auto table = open(named + ".run");
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(intensities(*intf->callGetRawSpectrum(1, handler.socket())), (std::vector<double>{10, 11, 12, 0, 0}));
}

TEST_F(AximaPluginTest, HeaderItemsDescribeTheRunAndItsCalibration) {
    const DataSet set = simpleDataSet();
    writeDataSet(base, set);
    // The files end in .run in small letters; the capital ending in the request is cut off before
    // the names of the files are formed.
    intf->callOpenForBrowse(PAL::fromUtf8(base + ".RUN"), 1, handler.socket());
    const auto info = intf->callGetHeaderInfo();
    EXPECT_EQ(headerItem(info, 6), L"AXIMA-CFR");
    EXPECT_EQ(headerItem(info, 2), L"Plate 3");
    EXPECT_EQ(headerItem(info, 1), L"A1 - slot one - first - second");
    EXPECT_EQ(headerItem(info, 0), L"s1.A1");
    // One day, one hour, one minute and one second after the start of 1970, that is 86400 + 3600 +
    // 60 + 1 = 90061 seconds.
    EXPECT_EQ(headerItem(info, 3), L"Fri Jan  2 01:01:01 1970");
    // The calibration file holds a single record, so the offset of its end equals the size of the
    // whole file. Taking it from the set keeps the test right if the record's length changes.
    const std::wstring calibEnd = std::to_wstring(set.calib.size());
    // The full list is compared, so an added, dropped or reordered item fails here. The fit method
    // 4294967295 is a 32-bit field with all bits set, printed as unsigned.
    EXPECT_EQ(extendedItems(info),
              (std::vector<std::wstring>{
                  L"Calibration_method|Least squares calibration", L"Calibration_file_version|6",
                  L"Address_from_stats|0", L"points_from_stats|5", L"laser_power|75", L"start_scan|11",
                  L"end_scan|99", L"reflectron_mode|yes", L"delayed_extraction|no", L"gate_enabled|yes",
                  L"gate_start|500.5", L"gate_end|3000", L"calib_parent|0", L"fragment_fit_method|4294967295",
                  L"fragment_correction|no", L"frag_parent_time|0", L"frag_parent_delta_time|0",
                  L"sample_locations|A1", L"offset_to_calib_eof|" + calibEnd, L"Nonlinear_enable|0",
                  L"Nonlinear_coeff_c|0", L"Nonlinear_low_mass|0", L"Nonlinear_high_mass|0", L"Nonlinear_mid_mass|0",
                  L"Nonlinear_range|0", L"Nonlinear_inst_model|0", L"Nonlinearity_name|", L"LMZ_factor|1",
                  L"magic_number|10", L"instrument_model|6"}));
    // Opening for browsing gives the header and the sample count only. Calls about spectra get
    // 0x80040801, the same code as a call made before any open.
    EXPECT_EQ(hresultOf([&] { intf->callIsCentroided(); }), 0x80040801u);
    EXPECT_EQ(hresultOf([&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }), 0x80040801u);
    EXPECT_EQ(intf->callGetSampleCount(), 1);
}

TEST(AximaPathTest, BasePathsAndSpotPlates) {
    struct Case {
        std::wstring path;
        std::wstring base;
    };
    // The ending is cut off in either case of letters, with or without .gz, and a path without one
    // stays as it is. The bare name a.run also comes back unchanged, while /d/x.run.gz loses its
    // ending.
    for (const Case& c : {Case{L"C:\\d\\s1.run", L"C:\\d\\s1"}, Case{L"C:\\d\\s1.RUN.GZ", L"C:\\d\\s1"},
                          Case{L"C:\\d\\s1", L"C:\\d\\s1"}, Case{L"/d/x.run.gz", L"/d/x"}, Case{L"a.run", L"a.run"}})
        EXPECT_EQ(AximaIntf::basePathOf(c.path), c.base) << std::string(c.path.begin(), c.path.end());
    // The name must end in LCSpots0001, spelled in exactly this case and with this number; the
    // eleven characters alone are enough.
    EXPECT_TRUE(AximaIntf::isLcSpotPath(L"/d/plateLCSpots0001"));
    EXPECT_FALSE(AximaIntf::isLcSpotPath(L"/d/platelcspots0001"));
    EXPECT_TRUE(AximaIntf::isLcSpotPath(L"LCSpots0001"));  // eleven characters
    EXPECT_FALSE(AximaIntf::isLcSpotPath(L"/d/LCSpots0002"));
    // 12 minutes and 34 seconds make 12 * 60 + 34 = 754. A text without a time, or with an hour of
    // one digit, gives 0 and no error.
    EXPECT_EQ(AximaIntf::spotTime(L"B07-00:12:34"), 754.0);
    EXPECT_EQ(AximaIntf::spotTime(L"B07"), 0.0);
    EXPECT_EQ(AximaIntf::spotTime(L"B07-0:12:34"), 0.0);
}

TEST_F(AximaPluginTest, IonTrapPrecursorsGiveTheMsLevel) {
    DataSet set = simpleDataSet();
    set.run.instrumentType = 7;
    // The level is one more than the number of parents before the first zero: 800 and 600 give
    // level 3, and the last of them, 600, is the precursor. The 300 behind the gap does not count.
    const float parents[] = {800, 600, 0, 300};
    std::copy(std::begin(parents), std::end(parents), set.run.parents);
    writeDataSet(base, set);
    const auto table = open(base + ".run");
    EXPECT_EQ((*table)[0].scanType.msLevel, 3);
    EXPECT_EQ((*table)[0].precursorMz, 600.0);
    EXPECT_EQ((*table)[0].precursorCharge, 1);
    EXPECT_EQ(intf->callGetExperimentType(), 2);
    const auto items = extendedItems(intf->callGetHeaderInfo());
    // The header goes by a different rule than the level: it skips the zero but still lists the
    // parent behind it, under its own index 3. Eleven is the length of the prefix "qit_parent_".
    std::vector<std::wstring> parentItems;
    for (const auto& item : items)
        if (item.compare(0, 11, L"qit_parent_") == 0) parentItems.push_back(item);
    EXPECT_EQ(parentItems, (std::vector<std::wstring>{L"qit_parent_0|800", L"qit_parent_1|600", L"qit_parent_3|300"}));
    EXPECT_EQ(intf->callGetRawSpectrum(1, EventSocketPtr())->profileState, 1);
}

// The parent mass of the calibration record turns the scan into MS/MS, and the sign of the
// precursor charge follows the polarity of the statistics record: a negative sample gives polarity
// 1 and charge -1.
TEST_F(AximaPluginTest, FragmentCorrectionMakesATofSampleMsMs) {
    struct Case {
        bool negative;
        int16_t charge;
        int32_t polarity;
    };
    for (const Case& c : {Case{false, 1, 0}, Case{true, -1, 1}}) {
        DataSet set = simpleDataSet();
        CalibSpec calib;
        calib.version = 9;
        calib.fragmentCorrection = 1;
        calib.parentMass = 1500;
        set.calib = calibRecordBytes(calib);
        set.stats[0].negative = c.negative;
        writeDataSet(base, set);
        // A new interface per case, as one that is already open refuses another open. It is
        // destroyed at the end of the round, before the next round writes the same files again.
        std::unique_ptr<DataSourceIntf> fresh(factory->createIntf());
        const auto table = fresh->callOpen(PAL::fromUtf8(base + ".run"), 1, raxoeng::OpenParams(), EventSocketPtr(),
                                           raxoeng::ProgressPtr());
        EXPECT_EQ((*table)[0].scanType.msLevel, 2);
        EXPECT_EQ((*table)[0].scanType.ionPolarity, c.polarity);
        EXPECT_EQ((*table)[0].precursorMz, 1500.0);
        EXPECT_EQ((*table)[0].precursorCharge, c.charge);
        EXPECT_EQ(fresh->callGetExperimentType(), 2);
        const auto spectrum = fresh->callGetRawSpectrum(1, EventSocketPtr());
        EXPECT_EQ(spectrum->profileState, 1);
        EXPECT_EQ(intensities(*spectrum), (std::vector<double>{10, 11, 12, 0, 0}));  // identity spline
    }
}

TEST_F(AximaPluginTest, BadRequestsAreRefused) {
    const DataSet set = threeSamples();
    writeDataSet(base, set);
    // Must come first: the sample count is refused only as long as nothing has been opened.
    EXPECT_EQ(hresultOf([&] { intf->callGetSampleCount(); }), 0x80040801u);
    // Sample 4 of 3 is refused, but the interface counts as opened from then on. That is why the
    // valid request after it fails with 0x80040800, and why the cases below use interfaces of
    // their own.
    EXPECT_EQ(hresultOf([&] { open(base + ".run", 4); }), 0x80040804u);
    EXPECT_EQ(hresultOf([&] { open(base + ".run", 1); }), 0x80040800u);  // the run file was kept

    std::unique_ptr<DataSourceIntf> withParams(factory->createIntf());
    raxoeng::OpenParams params;
    params.flags = raxoeng::OpenParams::kCentroidedSet;
    EXPECT_EQ(hresultOf([&] {
                  withParams->callOpen(PAL::fromUtf8(base), 1, params, EventSocketPtr(), raxoeng::ProgressPtr());
              }),
              0x8004081Bu);

    std::unique_ptr<DataSourceIntf> second(factory->createIntf());
    // The path has no ending here, which is accepted just like one with .run. Sample 2 selects
    // slot B1, as the header item confirms.
    second->callOpenForBrowse(PAL::fromUtf8(base), 2, EventSocketPtr());
    EXPECT_EQ(second->callGetSampleCount(), 3);
    EXPECT_EQ(headerItem(second->callGetHeaderInfo(), 0), L"s1.B1");
    EXPECT_EQ(hresultOf([&] { second->callOpenForBrowse(PAL::fromUtf8(base), 2, EventSocketPtr()); }), 0x80040800u);

    std::unique_ptr<DataSourceIntf> missing(factory->createIntf());
    EXPECT_EQ(hresultOf([&] { missing->callOpenForBrowse(PAL::fromUtf8(folder + "/none.run"), 1, EventSocketPtr()); }),
              0x80040802u);
}

// The run claims three samples while only two slots are in use. Sample 3 lies within the claimed
// count but has no slot, and gets the same code as a number beyond the count.
TEST_F(AximaPluginTest, ASampleCountBeyondTheUsedSlotsSelectsNothing) {
    DataSet set = threeSamples();
    set.run.slots[2].used = false;
    set.run.sampleCount = 3;
    writeDataSet(base, set);
    EXPECT_EQ(hresultOf([&] { open(base + ".run", 3); }), 0x80040804u);
}

TEST_F(AximaPluginTest, ACompressedDataSetIsReadAndLeftAsItWas) {
    writeDataSet(base, threeSamples());
    std::vector<std::string> before;
    for (const char* ext : {".run", ".stats", ".raw", ".cal"}) {
        gzipFile(base + ext);
        before.push_back(readFile(base + ext + ".gz"));
    }
    // Several interfaces read the same compressed files one after the other, so what one of them
    // leaves behind would meet the next.
    for (int32_t sample : {1, 2, 3}) {
        std::unique_ptr<DataSourceIntf> browse(factory->createIntf());
        browse->callOpenForBrowse(PAL::fromUtf8(base + ".run.gz"), sample, EventSocketPtr());
        EXPECT_EQ(browse->callGetSampleCount(), 3);
    }
    const auto table = open(base + ".run.gz", 3);
    EXPECT_EQ(labelOf((*table)[0]), "C1");
    EXPECT_EQ(intensities(*intf->callGetRawSpectrum(1, EventSocketPtr())), (std::vector<double>{3, 30}));
    // The interface is destroyed before the folder is examined, so the files are judged in the
    // state its destructor leaves them in.
    intf.reset();
    std::size_t i = 0;
    // The endings must come in the same order as in the loop that filled before, since the saved
    // contents are matched by position.
    for (const char* ext : {".run", ".stats", ".raw", ".cal"}) {
        EXPECT_FALSE(fileExists(base + ext)) << ext;
        EXPECT_EQ(readFile(base + ext + ".gz"), before[i++]) << ext;
    }
}

TEST(AximaExport, OtherVersionsGetNoFactory) {
    const std::string module = std::string(HALVORN_BIN_DIR) + "/libraxo_ds_kratos.so";
    // RTLD_NOW resolves the undefined functions at loading, so a missing one fails here with the
    // text of dlerror and not later in the middle of a call.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    const auto exportFunction = reinterpret_cast<raxoeng::DataSourceIntfFactoryExport>(
        ::dlsym(handle, raxoeng::exportSymbolName("ds_kratos_get_intf_factory").c_str()));
    ASSERT_NE(exportFunction, nullptr);
    PAL::RecordingEventHandler handler;
    EXPECT_NE(exportFunction(14, handler.socket()), nullptr);
    // A version other than 14 gets a null factory. The refusal of 13 is logged through the socket;
    // that of 15 comes without a socket and must cope with that.
    EXPECT_EQ(exportFunction(13, handler.socket()), nullptr);
    EXPECT_EQ(exportFunction(15, EventSocketPtr()), nullptr);
    // Exactly one event in all: the accepted version 14 logs nothing, and the call without a
    // socket adds nothing to this handler.
    EXPECT_EQ(handler.logMessageIds(), std::vector<uint32_t>{0xCC020000});
    EXPECT_EQ(handler.logLevels(), std::vector<int32_t>{1});
    const auto* log = dynamic_cast<const PAL::LogEvent*>(handler.events()[0].get());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->message().arguments(), std::vector<std::wstring>{L"Shimadzu Axima"});
}

// An LC spot plate: three spots, two of them at the same time, and MS/MS runs beside it.
class AximaSpotPlateTest : public AximaPluginTest {
protected:
    // The folder name holds blanks, quotes, a dollar sign and brackets, which a shell or a file
    // pattern would interpret if the path were passed on unquoted. The ending LCSpots0001 of the
    // base is what makes the plug-in treat the run as a spot plate.
    void SetUp() override {
        AximaPluginTest::SetUp();
        folder = testFolder() + "/plate with blanks 'q' $x [1]";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        base = folder + "/runLCSpots0001";
    }

    // Replaces the spot texts only; the slots keep the names A1, B1 and C1, which become the
    // labels of the scans. At most three texts may be given, one per slot, and slots without one
    // keep the text from threeSamples.
    DataSet plate(const std::vector<std::string>& spotTexts) {
        DataSet set = threeSamples();
        for (std::size_t i = 0; i < spotTexts.size(); ++i) set.run.slots[i].secondText = spotTexts[i];
        return set;
    }

    // An MS/MS run: one sample, fragment correction with parent 1500 and an identity spline.
    void writeMsMsRun(const std::string& name, bool compress) {
        DataSet set = simpleDataSet();
        // The first three characters, such as B07, become the sample name and so the label of the
        // MS/MS scan in the plate's table.
        set.run.slots[0].name = name.substr(0, 3);
        CalibSpec calib;
        calib.version = 9;
        calib.fragmentCorrection = 1;
        calib.parentMass = 1500;
        set.calib = calibRecordBytes(calib);
        const std::string runBase = folder + "/" + name;
        writeDataSet(runBase, set);
        if (!compress) return;
        for (const char* ext : {".run", ".stats", ".raw", ".cal"}) gzipFile(runBase + ext);
    }
};

TEST_F(AximaSpotPlateTest, SpotsAreOrderedByTimeAndFollowedByTheirMsMsRuns) {
    writeDataSet(base, plate({"B07-00:12:34", "C02-00:00:10", "A01-00:00:10"}));
    writeMsMsRun("B07-00-12-34-PSD-0001", true);
    writeMsMsRun("A01-00-00-10-x-0001", false);
    // Decoys that each differ from a real run in one place: the final number, a digit of the time,
    // and the text after .run. The last one fits the pattern ending in "-0001.run*", so matching
    // the pattern alone does not make a file a run.
    writeFile(folder + "/A01-00-00-10-x-0002.run", "not a match");
    writeFile(folder + "/A01-00-00-1X-x-0001.run", "not a match");
    writeFile(folder + "/C02-00-00-10-x-0001.run.bak", "not a run");

    const auto table = open(base + ".run");
    ASSERT_EQ(table->size(), 5u);
    struct Row {
        uint32_t id;
        std::string label;
        double time;
        double intensity;
        int16_t level;
        uint32_t precursorId;
    };
    // Slot C1 carries the text A01-00:00:10 and B1 carries C02-00:00:10. Both have time 10, and
    // A01 comes first although its slot is the later one. An MS/MS row follows its spot, takes
    // over the spot's time and names the spot's id as precursor: 2 points to 1, and 5 to 4. The
    // intensity is the sum of the spectrum, here 10 + 11 + 12 = 33 for the MS/MS runs.
    const Row expected[] = {{1, "C1", 10, 3 + 30, 1, raxoeng::kUnknownScanId},
                            {2, "A01", 10, 33, 2, 1},
                            {3, "B1", 10, 2 + 20, 1, raxoeng::kUnknownScanId},
                            {4, "A1", 754, 1 + 10, 1, raxoeng::kUnknownScanId},
                            {5, "B07", 754, 33, 2, 4}};
    for (std::size_t i = 0; i < 5; ++i) {
        const ScanHeader& h = (*table)[i];
        EXPECT_EQ(h.id, expected[i].id);
        EXPECT_EQ(labelOf(h), expected[i].label) << i;
        EXPECT_EQ(h.retentionTime, expected[i].time) << i;
        EXPECT_EQ(h.intensity, expected[i].intensity) << i;
        EXPECT_EQ(h.scanType.msLevel, expected[i].level) << i;
        EXPECT_EQ(h.precursorId, expected[i].precursorId) << i;
        EXPECT_EQ(h.precursorMz, expected[i].level == 2 ? 1500.0 : 0.0) << i;
    }
    EXPECT_EQ(intf->callGetExperimentType(), 5);
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    // Scan numbers follow the sorted table and not the slots: number 3 is slot B1 with {2, 20},
    // and number 5 is read from the compressed B07 run.
    EXPECT_EQ(intensities(*intf->callGetRawSpectrum(3, EventSocketPtr())), (std::vector<double>{2, 20}));
    EXPECT_EQ(intensities(*intf->callGetRawSpectrum(5, EventSocketPtr())), (std::vector<double>{10, 11, 12, 0, 0}));
    EXPECT_EQ(intf->callGetRawSpectrum(5, EventSocketPtr())->profileState, 1);
    // A number beyond the table raises an AssertFailure with a message, so the test catches that
    // type and does not go through hresultOf. Without an exception, FAIL ends the test.
    try {
        intf->callGetRawSpectrum(6, EventSocketPtr());
        FAIL() << "served a scan beyond the table";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message(), L"scan number error");
    }
    EXPECT_FALSE(fileExists(folder + "/B07-00-12-34-PSD-0001.run"));  // still compressed only
}

namespace {

// The gzip program found through PATH; empty when there is none.
std::string realGzip() {
    const char* path = std::getenv("PATH");
    std::string folders = path == nullptr ? "" : path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        // Without a further colon find returns npos, and min turns that into the end of the text.
        // After the last folder start becomes size + 1, which ends the loop: "/bin" is tried as
        // "/bin/gzip", then start is 5 and the size 4.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/gzip";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Counts line ends. The script's echo writes one per call, so the result is the number of calls.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// A compressed plate and a compressed MS/MS run: opening the data set and reading every scan
// decompresses each of the eight files once. A gzip placed in front of the real one notes
// every call.
TEST_F(AximaSpotPlateTest, EachCompressedFileIsDecompressedOncePerOpen) {
    // Looked up before PATH is changed. Afterwards the search would find the script itself, which
    // would then start itself over and over.
    const std::string gzip = realGzip();
    if (gzip.empty()) GTEST_SKIP() << "gzip is not installed";
    writeDataSet(base, plate({"B07-00:12:34", "C02-00:00:10", "A01-00:00:10"}));
    // The data is compressed before the script is in place, so that preparing the files cannot add
    // to the count.
    for (const char* ext : {".run", ".stats", ".raw", ".cal"}) gzipFile(base + ext);
    writeMsMsRun("B07-00-12-34-PSD-0001", true);

    // A folder of its own, outside the plate's folder: the script puts its paths in single quotes,
    // and the quotes in the plate's folder name would break them.
    const std::string bin = testFolder("_bin");
    const std::string calls = bin + "/calls";
    // The script notes the arguments on one line, then replaces itself with the real gzip. "$@"
    // hands on each argument unchanged, even one with blanks.
    writeFile(bin + "/gzip", "#!/bin/sh\necho \"$*\" >> '" + calls + "'\nexec '" + gzip + "' \"$@\"\n");
    ASSERT_EQ(::chmod((bin + "/gzip").c_str(), 0755), 0);
    writeFile(calls, "");
    // Copied into a string at once, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string savedPath = std::getenv("PATH") == nullptr ? "" : std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);

    const auto table = open(base + ".run");
    ASSERT_EQ(table->size(), 4u);
    // The scans are read while the script is still in front, so a second decompression at reading
    // time would be counted. Two data sets of four files each allow 8 calls.
    for (uint32_t id = 1; id <= 4; ++id) intf->callGetRawSpectrum(id, EventSocketPtr());
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(lineCount(readFile(calls)), 8u) << readFile(calls);
}

// A '\\' in the plate's name is part of that name, not a separator: its MS/MS runs are looked
// for beside it, and the header names the plate by its whole name.
TEST_F(AximaSpotPlateTest, APlateWhoseNameHoldsABackslashFindsItsRuns) {
    base = folder + "/a\\bLCSpots0001";
    writeDataSet(base, plate({"B07-00:12:34", "C02-00:00:10", "A01-00:00:10"}));
    writeMsMsRun("B07-00-12-34-PSD-0001", false);
    const auto table = open(base + ".run");
    ASSERT_EQ(table->size(), 4u);
    // The B07 spot has the latest time, 754, so its MS/MS run is the last of the four rows.
    EXPECT_EQ((*table)[3].scanType.msLevel, 2);
    // Calling rfind with position 0 tests for a prefix: the item must start with the whole name,
    // including the part before the backslash.
    EXPECT_EQ(headerItem(intf->callGetHeaderInfo(), 0).rfind(L"a\\bLCSpots0001.", 0), 0u);
}

TEST_F(AximaSpotPlateTest, TheSearchPatternNamesTheSpotsMsMsRuns) {
    // The colons of the spot text become hyphens, as in the file names of the runs, and the last
    // star admits endings such as .gz.
    EXPECT_EQ(raxoeng::AximaSpotSearch::patternText(L"/d/", L"B07-00:12:34", L"/d/x.run"),
              L"/d/B07-00-12-34-*-0001.run*");
    // Empty files are enough, as the search goes by names alone. Wildcard characters in a spot
    // text stand for themselves: A* must not find the AB or A? file, and A[B] must not find AB.
    // The results are base paths without .run or .run.gz.
    writeFile(folder + "/A*-x-0001.run", "");
    writeFile(folder + "/AB-x-0001.run", "");
    writeFile(folder + "/A?-x-0001.run.gz", "");
    const std::wstring wideFolder = PAL::fromUtf8(folder + "/");
    EXPECT_EQ(raxoeng::AximaSpotSearch::findRuns(wideFolder, L"A*", L"x"),
              std::vector<std::wstring>{wideFolder + L"A*-x-0001"});
    EXPECT_EQ(raxoeng::AximaSpotSearch::findRuns(wideFolder, L"A?", L"x"),
              std::vector<std::wstring>{wideFolder + L"A?-x-0001"});
    EXPECT_TRUE(raxoeng::AximaSpotSearch::findRuns(wideFolder, L"A[B]", L"x").empty());
}

// A folder named in Latin-1 (a name Linux allows, no UTF-8) is listed by its bytes: the run
// found there names the folder as it is.
TEST_F(AximaSpotPlateTest, TheSearchFindsRunsInAFolderOfAnyName) {
    const std::string latin1 = folder + "/dossier-\xE9t\xE9";
    ASSERT_EQ(::mkdir(latin1.c_str(), 0700), 0);
    writeFile(latin1 + "/A01-x-0001.run", "");
    const std::wstring wideFolder = PAL::fileNameToWide(latin1 + "/");
    EXPECT_EQ(raxoeng::AximaSpotSearch::findRuns(wideFolder, L"A01", L"x"),
              std::vector<std::wstring>{wideFolder + L"A01-x-0001"});
}

TEST_F(AximaSpotPlateTest, SpotTextsThatLeaveTheFolderAreRefused) {
    for (const std::string spot : {"../A01-00:00:10", "sub/A01-00:00:10", "..", "a\\b"}) {
        // The lengths 15, 16, 2 and 3 differ, so each text gets a data set of its own in the
        // shared folder.
        const std::string name = "set" + std::to_string(spot.size());
        const std::string setBase = folder + "/" + name + "LCSpots0001";
        writeDataSet(setBase, plate({spot}));
        std::unique_ptr<DataSourceIntf> fresh(factory->createIntf());
        try {
            fresh->callOpen(PAL::fromUtf8(setBase + ".run"), 1, raxoeng::OpenParams(), EventSocketPtr(),
                            raxoeng::ProgressPtr());
            // ADD_FAILURE lets the loop go on, so the remaining texts are tried even if one of
            // them is wrongly accepted.
            ADD_FAILURE() << "searched with " << spot;
        } catch (const PAL::AppError& e) {
            EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040871u) << spot;
            EXPECT_EQ(e.message().id(), 0xC8020071u);
            EXPECT_EQ(e.message().arguments()[0], PAL::fromUtf8(spot));
        }
    }
}

TEST_F(AximaPluginTest, FilesNamedInCapitalsAreFound) {
    writeDataSet(folder + "/S1", simpleDataSet());
    // The files are written with small endings and then renamed. Compressing afterwards gives
    // S1.RAW.gz, a name with both cases in its ending.
    for (const char* ext : {".run", ".stats", ".raw", ".cal"}) {
        std::string upper = ext;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(::rename((folder + "/S1" + ext).c_str(), (folder + "/S1" + upper).c_str()), 0);
    }
    gzipFile(folder + "/S1.RAW");
    const auto table = open(folder + "/S1.RUN");
    EXPECT_EQ(labelOf((*table)[0]), "A1");
    EXPECT_EQ(intensities(*intf->callGetRawSpectrum(1, EventSocketPtr())), (std::vector<double>{10, 11, 12, 0, 0}));
}

TEST_F(AximaPluginTest, TheScanLabelHoldsNineCharactersOfTheSampleName) {
    DataSet set = simpleDataSet();
    // Ten characters: the label drops the J, while the header item, which has no such limit, keeps
    // the full name.
    set.run.slots[0].name = "ABCDEFGHIJ";
    writeDataSet(base, set);
    const auto table = open(base + ".run");
    EXPECT_EQ(labelOf((*table)[0]), "ABCDEFGHI");
    EXPECT_EQ(headerItem(intf->callGetHeaderInfo(), 0), L"s1.ABCDEFGHIJ");
}
