// The MassLynx interface object through the plug-in and the fake SDK: opening, the scan
// table, header items, raw spectra and the lock-mass correction.

#include <cmath>
#include <memory>

#include "eng/data_source.h"
#include "eng/datasource_params.h"
#include "eng/ds_spec.h"
#include "eng/scan.h"
#include "eng/scan_pool.h"
#include "masslynx_test_support.h"

using raxoeng::DataSourceIntf;
using raxoeng::ScanHeader;

namespace {

// Lock mass 500 searched within 1 m/z, each lock scan on its own.
const char* const kLockSettings = "lockmass=500\nscans=1\ndelta=1m/z\n";

// Lock mass 500 measured at 500 / ratio.
std::string lockPeak(double ratio) {
    char text[64];
    // The form is "mass:intensity". A ratio of 1.0001 gives 499.950005, and 500 divided by that
    // mass gives the ratio back.
    std::snprintf(text, sizeof(text), "%.6f:1000", 500.0 / ratio);
    return text;
}

// A data function with scans at 1..9 and 11..19 minutes and the raw data's lock-spray
// function with scans at 10 and 20 minutes, so that the lock scans get the ids 10 and 20.
std::string lockFixture(double firstRatio = 1.0001, double secondRatio = 1.0003) {
    // Scan ids follow the retention time over both functions. Leaving out minute 10 here makes
    // room for the first lock scan, so in this fixture the id of a scan equals its minute.
    std::string text = "function TOF_MS ES+ 1\n";
    for (int minute = 1; minute <= 19; ++minute)
        if (minute != 10) text += "scan " + std::to_string(minute) + " 100 1000:50 1001:20\n";
    text += "function TOF_MS ES+ 1\n";
    text += "scan 10 5 " + lockPeak(firstRatio) + "\n";
    text += "scan 20 5 " + lockPeak(secondRatio) + "\n";
    // The first number is the function counted from 0, while scan labels count from 1: this is the
    // function labelled 2.
    text += "lockspray 1 1 2\n";
    return text;
}

double argumentValue(const mltest::Logged& event, std::size_t index) {
    // The events carry numbers as text. at() and stod throw on a missing or non-numeric argument,
    // which fails the test.
    return std::stod(PAL::toUtf8(event.arguments.at(index)));
}

// Each test gets its own folder, plug-in manager and interface object. Tests that expect the
// opening to succeed mostly go through open(); the others write the raw folder and call
// createIntf() themselves. Events of all calls collect in one handler, so a test clears it before
// it counts the events of a single step.
class MassLynxIntfTest : public ::testing::Test {
protected:
    void SetUp() override { layout = mltest::makeLayout(); }
    void TearDown() override {
        // The interface goes while the manager whose factory made it still exists, and while the
        // socket still reaches its handler. Only then is the socket detached.
        intf.reset();
        socket->detach();
    }

    void createIntf() {
        // This destroys a previous manager. Loops that come here again reset the interface first,
        // so that no object made through the old manager is still alive.
        manager.reset(new raxoeng::DsiFactoryMgr(PAL::fromUtf8(layout.plugins())));
        raxoeng::DataSourceIntfFactory* factory = manager->getFactory(2, raxoeng::EventSocketPtr());
        // ASSERT_NE works only in a function returning void, which is why the interface is handed
        // over through the member and not returned.
        ASSERT_NE(factory, nullptr);
        intf.reset(factory->createIntf());
    }

    // The files are written before the plug-in opens the folder. Empty settings mean that no
    // settings file is written, which leaves the correction disabled, and an empty header means
    // that there is no "_header.txt".
    std::vector<ScanHeader> open(const std::string& fixture, const std::string& settings = std::string(),
                                 const std::string& header = std::string()) {
        layout.writeRaw(fixture, header);
        if (!settings.empty()) layout.writeSettings(settings);
        createIntf();
        const raxoeng::ScanTable table =
            intf->callOpen(layout.rawPath(), 1, raxoeng::OpenParams(), socket, raxoeng::ProgressPtr());
        // The method returns a value, so ASSERT_TRUE cannot be used here. An empty table is
        // returned instead, and the size check of the caller stops the test.
        EXPECT_TRUE(table);
        return table ? *table : std::vector<ScanHeader>();
    }

    // Returns a copy of the points, so the result does not depend on the spectrum object, which is
    // released at once.
    raxoeng::DsPointVector points(uint32_t scanId) { return *intf->callGetRawSpectrum(scanId, socket)->points; }

    mltest::Layout layout;
    std::unique_ptr<raxoeng::DsiFactoryMgr> manager;
    std::unique_ptr<DataSourceIntf> intf;
    // Declared before the socket, whose initializer takes its address, and therefore destroyed
    // after it.
    PAL::RecordingEventHandler handler;
    raxoeng::EventSocketPtr socket{new PAL::EventSocket(&handler)};
};

}  // namespace

// ---- Lock-mass correction ------------------------------------------------------------------

// A raw folder named in Latin-1 below a folder so named (names Linux allows, no UTF-8) is
// opened by its bytes: its scans, a spectrum and its header are read.
TEST_F(MassLynxIntfTest, ARawFolderOfAnyNameOpens) {
    // A lone byte E9 is not valid UTF-8. Each hex escape is followed by a character that is no hex
    // digit, as the escape would otherwise swallow it.
    layout.rawName = "dossier-\xE9t\xE9/caf\xE9.raw";
    const auto scans = open(lockFixture(), std::string(), "$$ Sample Description: Digest A\n");
    ASSERT_EQ(scans.size(), 20u);
    EXPECT_FALSE(points(1).empty());
    EXPECT_EQ(intf->callGetHeaderInfo().count(0), 1u);
}

TEST_F(MassLynxIntfTest, ScansBetweenTwoLockScansGetTheInterpolatedFactor) {
    const auto scans = open(lockFixture(), kLockSettings);
    ASSERT_EQ(scans.size(), 20u);
    for (const ScanHeader& scan : scans) {
        // Class 6 marks the calibration scans, here those of the raw data's lock-spray function.
        const bool lock = scan.id == 10 || scan.id == 20;
        EXPECT_EQ(scan.scanType.scanClass, lock ? 6 : 0) << scan.id;
        EXPECT_EQ(scan.scanType.msLevel, 1);
        EXPECT_EQ(scan.scanType.ionPolarity, 0);
        EXPECT_EQ(scan.label.kind, 1);
        EXPECT_EQ(scan.label.fi.function, lock ? 2 : 1);
        // The fixture gives minutes and the scan table holds seconds.
        EXPECT_DOUBLE_EQ(scan.retentionTime, 60.0 * scan.id);
    }
    const auto ratios = mltest::logged(handler, 0x4C0332CE);
    ASSERT_EQ(ratios.size(), 2u);
    EXPECT_EQ(ratios[0].arguments.at(0), L"1");
    // The measured mass passes through float, whose steps near 500 are about 3e-5, or 6e-8
    // relative. The tolerance of 2e-7 leaves room for that.
    EXPECT_NEAR(argumentValue(ratios[0], 1), 1.0001, 2e-7);
    EXPECT_EQ(ratios[0].arguments.at(2), L"99");
    EXPECT_NEAR(argumentValue(ratios[1], 1), 1.0003, 2e-7);

    // Drops the events of the opening, so that the single factor event below belongs to scan 15.
    handler.clear();
    const auto corrected = points(15);
    ASSERT_EQ(corrected.size(), 2u);
    // Scan 15 lies halfway between the lock scans 10 and 20, so its factor is 1.0001 + 0.5 *
    // 0.0002 = 1.0002, which moves 1000 to 1000.2.
    EXPECT_NEAR(corrected[0].mz, 1000.2, 1e-3);
    EXPECT_NEAR(corrected[1].mz, 1001.0 * 1.0002, 1e-3);
    // The correction scales masses only; the intensity stays as it was.
    EXPECT_EQ(corrected[0].intensity, 50.0);
    const auto factor = mltest::logged(handler, 0x4C0332D1);
    ASSERT_EQ(factor.size(), 1u);
    EXPECT_EQ(factor[0].arguments.at(0), L"15");
    EXPECT_NEAR(argumentValue(factor[0], 1), 1.0002, 2e-7);

    // Scans 11 to 19 were filled on the way.
    handler.clear();
    // Scan 12 is a fifth of the way from 10 to 20: 1.0001 + 0.2 * 0.0002 = 1.00014.
    EXPECT_NEAR(points(12)[0].mz, 1000.0 * 1.00014, 1e-3);
    // A factor that is already known is reported with an id of its own, which tells reuse from a
    // new calculation.
    const auto cached = mltest::logged(handler, 0x4C0332D2);
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].level, 6);
    EXPECT_NEAR(argumentValue(cached[0], 1), 1.00014, 2e-7);

    // The raw data's lock scans are never corrected.
    EXPECT_FLOAT_EQ(static_cast<float>(points(10)[0].mz), static_cast<float>(500.0 / 1.0001));
}

TEST_F(MassLynxIntfTest, TheBackwardSearchReachesTheFirstScan) {
    // Here the lock function comes first and has the scans 1 and 5, so the search back from a data
    // scan ends on the very first id of the table.
    std::string fixture = "function TOF_MS ES+ 1\n";
    fixture += "scan 1 5 " + lockPeak(1.0001) + "\nscan 5 5 " + lockPeak(1.0005) + "\n";
    fixture += "function TOF_MS ES+ 1\nscan 2 1 1000:1\nscan 3 1 1000:1\nscan 4 1 1000:1\nlockspray 0 1 2\n";
    const auto scans = open(fixture, kLockSettings);
    ASSERT_EQ(scans.size(), 5u);
    EXPECT_EQ(scans[0].scanType.scanClass, 6);
    // Scan 3 is halfway between ids 1 and 5: 1.0001 + 0.5 * 0.0004 = 1.0003. Scan 2 is a quarter
    // of the way, which gives 1.0002.
    EXPECT_NEAR(points(3)[0].mz, 1000.3, 1e-3);
    EXPECT_NEAR(points(2)[0].mz, 1000.2, 1e-3);
}

TEST_F(MassLynxIntfTest, AChosenLockFunctionStaysADataFunction) {
    std::string fixture = "function TOF_MS ES+ 1\nscan 1 1 1000:1\nscan 3 1 1000:1\n";
    fixture += "function TOF_MS ES+ 1\nscan 2 1 " + lockPeak(1.0004) + "\n";
    fixture += "function TOF_MS ES+ 1\nscan 4 1 " + lockPeak(1.0002) + "\nlockspray 2 1 1\n";
    // The setting counts functions from 1 and so chooses the second one, while "lockspray 2" in
    // the fixture counts from 0 and names the third.
    const auto scans = open(fixture, std::string(kLockSettings) + "lockfunction=2\n");
    ASSERT_EQ(scans.size(), 4u);
    // Choosing a function in the settings does not change its class. Only the function that the
    // raw data name as lock spray becomes class 6.
    EXPECT_EQ(scans[1].scanType.scanClass, 0);
    EXPECT_EQ(scans[3].scanType.scanClass, 6);
    EXPECT_NEAR(points(2)[0].mz, 500.0, 1e-3);  // its own ratio
    EXPECT_NEAR(points(1)[0].mz, 1000.4, 1e-3);  // a lock scan after it only
    // Scan 4 of the raw lock-spray function follows with a ratio of 1.0002. The result of 1000.4
    // shows that it takes no part once another function is chosen.
    EXPECT_NEAR(points(3)[0].mz, 1000.4, 1e-3);  // a lock scan before it only
    EXPECT_NEAR(points(4)[0].mz, 500.0 / 1.0002, 1e-4);  // the raw lock-spray function: never corrected
}

TEST_F(MassLynxIntfTest, WithoutSettingsOrLockPeaksSpectraAreNotCorrected) {
    const struct {
        const char* settings;
        uint32_t noPeakEvents;
    } cases[] = {{"", 0}, {"lockmass=700\nscans=1\n", 2}, {"lockmass=500\ndisablelockspray=yes\n", 0}};
    int round = 0;
    for (const auto& c : cases) {
        intf.reset();
        // The suffix gives every round a folder of its own, because a folder with loaded libraries
        // must not be filled again.
        layout = mltest::makeLayout({}, "_" + std::to_string(round++));
        handler.clear();
        open(lockFixture(), c.settings);
        EXPECT_EQ(mltest::logged(handler, 0x4C0332CF).size(), c.noPeakEvents) << c.settings;
        EXPECT_TRUE(mltest::logged(handler, 0x4C0332CE).empty());
        EXPECT_EQ(points(15)[0].mz, 1000.0) << c.settings;
        // Masses are floats widened to double, so the expected value is rounded in the same way to
        // compare equal.
        EXPECT_EQ(points(10)[0].mz, static_cast<double>(static_cast<float>(500.0 / 1.0001)));
    }
}

TEST_F(MassLynxIntfTest, CentroidingThatThrowsIsRetriedWithoutSmoothing) {
    using Counts = void (*)(int*, int*);
    for (const int mode : {1, 2}) {
        intf.reset();
        handler.clear();
        // Each mode counts with its own copy of the fake SDK.
        layout = mltest::makeLayout({}, "_" + std::to_string(mode));

        open(lockFixture() + "throw " + std::to_string(mode) + "\n", kLockSettings);
        // Both lock scans still give a ratio, so the second attempt is good enough for the
        // correction.
        EXPECT_EQ(mltest::logged(handler, 0x4C0332CE).size(), 2u) << mode;
        int calls = 0;
        int withoutSmoothing = 0;
        // The lookup finds only a module that is already loaded, so it has to follow the opening.
        const auto counts = layout.fakeFunction<Counts>("mlspectrum.so", "FakeSdk_massMeasureCounts");
        ASSERT_NE(counts, nullptr);
        counts(&calls, &withoutSmoothing);
        // Each of the two lock scans takes two calls, one with smoothing that throws and one
        // without: 4 calls, 2 of them without smoothing.
        EXPECT_EQ(calls, 4) << mode;
        EXPECT_EQ(withoutSmoothing, 2) << mode;
    }
}

TEST_F(MassLynxIntfTest, ALockScanTheSdkCannotReadHasNoRatio) {
    // Only the first lock scan fails to read. The opening itself still succeeds, since open()
    // expects a scan table.
    open(lockFixture() + "fail combined:0 30\n", kLockSettings);
    const auto failed = mltest::logged(handler, 0x4C0332D0);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].arguments, (std::vector<std::wstring>{L"1", L"Scan Read Error"}));
    // Only the ratio 1.0003 of scan 20 is left. Scan 15 has no usable lock scan before it, and the
    // search forward from scan 5 passes over scan 10, so both get that ratio unchanged.
    EXPECT_NEAR(points(15)[0].mz, 1000.3, 1e-3);
    EXPECT_NEAR(points(5)[0].mz, 1000.3, 1e-3);
}

TEST_F(MassLynxIntfTest, ReferenceRangesAreCalibrationScansButCorrected) {
    std::string fixture = "function TOF_MS ES+ 1\nscan 1 1 1000:1\nscan 2 1 1000:1\nscan 3 1 1000:1\n";
    fixture += "function TOF_MS ES+ 1\nscan 4 1 " + lockPeak(1.0002) + "\n";
    // The range line counts from 0: it marks the second scan of the first function, which has id
    // 2.
    fixture += "maldi\nrange 0 1 1\n";
    const auto scans = open(fixture, std::string(kLockSettings) + "lockfunction=2\n");
    ASSERT_EQ(scans.size(), 4u);
    EXPECT_EQ(scans[0].scanType.scanClass, 0);
    EXPECT_EQ(scans[1].scanType.scanClass, 6);
    EXPECT_EQ(scans[2].scanType.scanClass, 0);
    // Class 6 alone does not exempt a scan from the correction. This one is scaled by the 1.0002
    // of scan 4, unlike the scans of a raw lock-spray function.
    EXPECT_NEAR(points(2)[0].mz, 1000.2, 1e-3);
    const auto counted = mltest::logged(handler, 0x4C0332CB);
    // One event for each function, giving the number of ranges and then the function: one range in
    // function 1, none in function 2.
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0].arguments, (std::vector<std::wstring>{L"1", L"1"}));
    EXPECT_EQ(counted[1].arguments, (std::vector<std::wstring>{L"0", L"2"}));
}

// ---- Lifecycle -----------------------------------------------------------------------------

TEST_F(MassLynxIntfTest, TheDestructorDestroysTheDataCluster) {
    open(lockFixture());
    // Reading a spectrum works on the cluster made by the opening, so the count of created
    // clusters stays at 1.
    points(3);
    EXPECT_EQ(layout.clusterCounts(), std::make_pair(1, 0));
    intf.reset();
    // clusterCounts gives -1 for both numbers when the module is no longer loaded, so this also
    // relies on the fake SDK staying loaded after the interface is gone.
    EXPECT_EQ(layout.clusterCounts(), std::make_pair(1, 1));
}

TEST_F(MassLynxIntfTest, BrowsingAnswersOnlySampleCountAndHeader) {
    layout.writeRaw(lockFixture(), "$$ Sample Description: Digest A\n$$ Job Code:X1\n");
    createIntf();
    // Before any opening even the sample count is refused, with the same code that the calls below
    // get while browsing.
    EXPECT_EQ(mltest::failureOf([&] { intf->callGetSampleCount(); }).hresult, 0x80040801u);
    intf->callOpenForBrowse(layout.rawPath(), 1, socket);
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    EXPECT_TRUE(intf->callIsDataAcquisitionComplete());
    const raxoeng::HeaderInfo header = intf->callGetHeaderInfo();
    EXPECT_EQ(header, (raxoeng::HeaderInfo{{0, L"Digest A"}, {3, L" "}, {8, L"Job Code|X1"}}));
    // These calls need a full opening. After an opening for browsing they answer as if the object
    // were not open.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { intf->callGetRawSpectrum(1, socket); }, [&] { intf->callIsCentroided(); },
             [&] { intf->callGetExperimentType(); }, [&] { intf->callGetTICStyle(); }}) {
        const auto failure = mltest::failureOf(action);
        EXPECT_EQ(failure.hresult, 0x80040801u);
        EXPECT_EQ(failure.messageId, 0xC8020001u);
    }
}

TEST_F(MassLynxIntfTest, RefusedOpens) {
    layout.writeRaw(lockFixture());
    createIntf();
    const std::wstring path = layout.rawPath();
    raxoeng::OpenParams filtered;
    // A request for centroided data is refused at the opening with a code of its own, not ignored.
    filtered.flags = raxoeng::OpenParams::kCentroidedSet;
    // The folder holds one sample, so sample number 2 does not exist.
    EXPECT_EQ(mltest::failureOf([&] { intf->callOpen(path, 2, {}, socket, {}); }).hresult, 0x80040804u);
    EXPECT_EQ(mltest::failureOf([&] { intf->callOpen(path, 1, filtered, socket, {}); }).hresult, 0x8004081Bu);
    const auto missing = mltest::failureOf([&] { intf->callOpen(path + L"/none", 1, {}, socket, {}); });
    EXPECT_EQ(missing.hresult, 0x80040802u);
    EXPECT_EQ(missing.messageId, 0xC8020003u);
    // The error names the path as it was given, followed by the error text.
    EXPECT_EQ(missing.arguments, (std::vector<std::wstring>{path + L"/none", L"File Open Error"}));

    // The refusals left the object closed; a second open leaves the opened one as it is.
    EXPECT_EQ(intf->callOpen(path, 1, {}, socket, {})->size(), 20u);
    // An object that is already open refuses with 0x80040800, unlike the 0x80040801 of one that is
    // not open.
    EXPECT_EQ(mltest::failureOf([&] { intf->callOpenForBrowse(path, 1, socket); }).hresult, 0x80040800u);
    EXPECT_EQ(points(1).size(), 2u);
}

TEST_F(MassLynxIntfTest, AMissingHeaderFileIsAHeaderError) {
    // The opening does not need the header file; its absence shows only when the header is asked
    // for.
    open(lockFixture());
    const auto failure = mltest::failureOf([&] { intf->callGetHeaderInfo(); });
    EXPECT_EQ(failure.hresult, 0x80040816u);
    EXPECT_EQ(failure.arguments, std::vector<std::wstring>{L""});
}

// ---- Scan table ----------------------------------------------------------------------------

TEST_F(MassLynxIntfTest, FunctionTypesAndExperimentTypes) {
    // The experiment type follows from the MS levels and the number of scans: one MS scan gives 0,
    // several give 1, one MS/MS scan 2, several 3, and both levels together 5. Unknown function
    // types and an empty table give -1. The polarity is 0 for ES+, 1 for ES- and -1 when the sign
    // is missing.
    const struct {
        const char* fixture;
        int32_t experiment;
        // This and the next two lists hold one entry per scan, in the order of the scan table.
        std::vector<int32_t> classes;
        std::vector<int16_t> levels;
        std::vector<int32_t> polarities;
    } cases[] = {
        {"function TOF_MS ES+ 1\nscan 1 1 1:1\n", 0, {0}, {1}, {0}},
        {"function TOFD ES- 1\nscan 1 1 650\n", 2, {0}, {2}, {1}},
        {"function MTOF ES 1\nscan 1 1\nscan 2 1\n", 1, {0, 0}, {1, 1}, {-1, -1}},
        {"function TOFS ES+ 1\nscan 1 1\nfunction TOFD ES+ 1\nscan 2 1 650\n", 5, {0, 0}, {1, 2}, {0, 0}},
        {"function TOFD ES+ 1\nscan 1 1 650\nscan 2 1 651\n", 3, {0, 0}, {2, 2}, {0, 0}},
        {"function Q1 ES+ 1\nscan 1 1\nscan 2 1\n", -1, {-1, -1}, {-1, -1}, {0, 0}},
        {"function TOF_MS ES+ 1\n", -1, {}, {}, {}},
    };
    int round = 0;
    for (const auto& c : cases) {
        intf.reset();
        layout = mltest::makeLayout({}, "_" + std::to_string(round++));
        // The size is not asserted, as one case has no scans; comparing the whole lists covers the
        // count as well.
        const auto scans = open(c.fixture);
        std::vector<int32_t> classes;
        std::vector<int16_t> levels;
        std::vector<int32_t> polarities;
        for (const auto& s : scans) {
            classes.push_back(s.scanType.scanClass);
            levels.push_back(s.scanType.msLevel);
            polarities.push_back(s.scanType.ionPolarity);
        }
        EXPECT_EQ(classes, c.classes) << c.fixture;
        EXPECT_EQ(levels, c.levels) << c.fixture;
        EXPECT_EQ(polarities, c.polarities) << c.fixture;
        EXPECT_EQ(intf->callGetExperimentType(), c.experiment) << c.fixture;
        EXPECT_EQ(intf->callGetTICStyle(), 1);
    }
}

TEST_F(MassLynxIntfTest, UnknownTypesWarnAndPrecursorsComeFromTheSdk) {
    // Sorted by time, the table holds function 1 at minute 1, function 2 at 2, functions 1 and 2
    // at 3, and function 3 at 4. The index below is the scan id minus 1.
    const auto scans = open(
        "function TOFS ES+ 0\nscan 1 10 1:1\nscan 3 10 1:1\n"
        "function TOFD ES+ 0\nscan 2 5 612.5\nscan 3 5 0\n"
        "function Q1 ES+ 0\nscan 4 1\n");
    ASSERT_EQ(scans.size(), 5u);
    // Equal retention times keep the function order.
    EXPECT_EQ(scans[2].label.fi.function, 1);
    EXPECT_EQ(scans[3].label.fi.function, 2);
    EXPECT_EQ(scans[1].precursorMz, 612.5);
    // The parent is the survey scan before it, the scan of function 1 at minute 1.
    EXPECT_EQ(scans[1].precursorId, 1u);
    EXPECT_EQ(scans[1].precursorCharge, raxoeng::kUnknownCharge);
    EXPECT_EQ(scans[3].precursorMz, 0.0);
    EXPECT_EQ(scans[0].precursorId, raxoeng::kUnknownScanId);
    const auto noPrecursor = mltest::logged(handler, 0x8C0232CB);
    ASSERT_EQ(noPrecursor.size(), 1u);
    // Function 2, its second scan, and the precursor value 0 that was refused.
    EXPECT_EQ(noPrecursor[0].arguments, (std::vector<std::wstring>{L"2", L"2", L"0"}));
    const auto unknown = mltest::logged(handler, 0x8C0232CA);
    ASSERT_EQ(unknown.size(), 1u);
    // The number of the function and the type name that was not recognised.
    EXPECT_EQ(unknown[0].arguments, (std::vector<std::wstring>{L"3", L"Q1"}));
    EXPECT_TRUE(intf->callIsCentroided());
}

TEST_F(MassLynxIntfTest, PrecursorsWithoutSurveyData) {
    const struct {
        const char* precursors;
        double mz;
        std::size_t warnings;
    } cases[] = {{"precursors 0 1 650.25\n", 650.25, 0}, {"precursors 0 2 650.25\n", 0.0, 3}, {"", 0.0, 3}};
    int round = 0;
    for (const auto& c : cases) {
        intf.reset();
        layout = mltest::makeLayout({}, "_" + std::to_string(round++));
        // The handler is shared by the rounds, so the warnings of the round before would be
        // counted again.
        handler.clear();
        const auto scans =
            open(std::string("function TOFD ES+ 1\nscan 1 1\nscan 2 1\nscan 3 1\nsurvey 0\n") + c.precursors);
        ASSERT_EQ(scans.size(), 3u);
        for (const auto& s : scans) EXPECT_NEAR(s.precursorMz, c.mz, 1e-4) << c.precursors;
        EXPECT_EQ(mltest::logged(handler, 0x8C0232CB).size(), c.warnings) << c.precursors;
    }
}

TEST_F(MassLynxIntfTest, SpectrumFormats) {
    open("function TOF_MS ES+ 1\nscan 1 1 100:1 101:2 102:3\nscan 2 1\n");
    const auto profile = intf->callGetRawSpectrum(1, socket);
    EXPECT_EQ(profile->formatCode, 2);
    EXPECT_EQ(profile->profileState, 1);
    EXPECT_EQ(profile->points->size(), 3u);
    const auto empty = intf->callGetRawSpectrum(2, socket);
    // The format code stays that of the function, while the profile state drops to 0 because the
    // scan has no points.
    EXPECT_EQ(empty->formatCode, 2);
    EXPECT_EQ(empty->profileState, 0);
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info);
    EXPECT_EQ(info.pointCount, 3);
    EXPECT_FALSE(info.centroided);
    EXPECT_FALSE(intf->callIsCentroided());
    // The ids here are 1 and 2, so 3 is just past the end and 0, checked below, just before the
    // start.
    const auto unknown = mltest::failureOf([&] { intf->callGetRawSpectrum(3, socket); });
    EXPECT_EQ(unknown.hresult, 0x80040808u);
    EXPECT_EQ(unknown.arguments, std::vector<std::wstring>{L"3"});
    EXPECT_EQ(mltest::failureOf([&] { intf->callGetRawSpectrum(0, socket); }).hresult, 0x80040808u);
}

TEST_F(MassLynxIntfTest, CentroidedDataHaveFormatZero) {
    // The 0 at the end of the function line marks centroided data; the 1 in most other fixtures
    // marks profile data.
    open("function TOF_MS ES+ 0\nscan 1 1 100:1\n");
    const auto spectrum = intf->callGetRawSpectrum(1, socket);
    EXPECT_EQ(spectrum->formatCode, 0);
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info);
    EXPECT_EQ(info.pointCount, 1);
    EXPECT_TRUE(info.centroided);
}

// ---- Damaged answers of the SDK ------------------------------------------------------------

TEST_F(MassLynxIntfTest, OverstatedCountsAreRefused) {
    const struct {
        const char* fixture;
        uint32_t hresult;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {"function TOF_MS ES+ 1\nscan 1 1\nfunctioncount 40000\n", 0x8004081A, {L"Inavlid Function Number"}},
        {"function TOF_MS ES+ 1\nscan 1 1\nscancount 0 4294967295\n", 0x80040819, {}},
        {"function TOF_MS ES+ 1\nscan 1 1\nfunction TOF_MS ES+ 1\nscan 2 1\nscancount 0 16000000\nscancount 1 "
         "16000000\n",
         0x80040819, {}},
        {"function TOF_MS ES+ 1\nscan 1 1\nlockspray 0 1 1\nscancount 0 0\nfail scancount 30\n", 0x8004081A,
         {L"Scan Read Error"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        intf.reset();
        layout = mltest::makeLayout({}, "_" + std::to_string(round++));
        // open() expects a scan table, so the steps are written out here and the failure of
        // callOpen is captured.
        layout.writeRaw(c.fixture);
        createIntf();
        const auto failure = mltest::failureOf(
            [&] { intf->callOpen(layout.rawPath(), 1, raxoeng::OpenParams(), socket, raxoeng::ProgressPtr()); });
        EXPECT_EQ(failure.hresult, c.hresult) << c.fixture;
        EXPECT_EQ(failure.arguments, c.arguments) << c.fixture;
    }
}

TEST_F(MassLynxIntfTest, DamagedSpectraAndLockDescriptionsAreRefusedOrIgnored) {
    // The stated point count is the largest signed 32-bit value. It does not disturb the opening,
    // because it matters only when a spectrum is read.
    const auto scans = open(
        "function TOF_MS ES+ 1\nscan 1 1 100:1\nscan 2 1 100:1\nfunction TOF_MS ES+ 1\nscan 3 1\n"
        "lockspray 7 1 5\nfail tic:1 30\npointcount 2147483647\n",
        "lockmass=500\n");
    // The lock description names no function of the data; the function whose TIC fails
    // contributes no scans.
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].scanType.scanClass, 0);
    const auto failure = mltest::failureOf([&] { intf->callGetRawSpectrum(1, socket); });
    EXPECT_EQ(failure.hresult, 0x8004081Cu);
    // The arguments are the scan id and the reason.
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"1", L"Invalid Buffer Size"}));
}

TEST_F(MassLynxIntfTest, ANegativePointCountIsRefused) {
    open("function TOF_MS ES+ 1\nscan 1 1 100:1\npointcount -3\n");
    // A negative count ends in the same error as one that is far too large.
    EXPECT_EQ(mltest::failureOf([&] { intf->callGetRawSpectrum(1, socket); }).hresult, 0x8004081Cu);
}

// ---- Through the engine --------------------------------------------------------------------

TEST_F(MassLynxIntfTest, TheEngineOpensAMassLynxFolder) {
    layout.writeRaw(lockFixture(), "$$ Sample Description: Digest A\n");
    layout.writeSettings(kLockSettings);
    // The engine finds its plug-ins through the one shared manager, so the test puts its own in
    // place and keeps the previous one to restore.
    const auto previous = raxoeng::DsiFactoryMgr::setInstance(
        PAL::SmartPtr<raxoeng::DsiFactoryMgr>(new raxoeng::DsiFactoryMgr(PAL::fromUtf8(layout.plugins()))));
    {
        // The inner block ends the life of the data source, with its scans and spectra, before the
        // shared manager is exchanged again.
        const raxoeng::DataSourceSpec spec(2, PAL::FilePath(layout.rawPath(), PAL::FilePath::kNameSpacePosix), 1,
                                           raxoeng::DataSourceParams());
        raxoeng::DataSource source(spec, false, false, socket, raxoeng::EventSocketPtr());
        ASSERT_TRUE(source.scanPool());
        EXPECT_EQ(source.scanPool()->count(), 20u);
        EXPECT_EQ(source.experimentType(), 1);
        const auto scan = source.scanPool()->scan(15);
        ASSERT_TRUE(scan);
        const auto spectrum = scan->rawSpectrum(socket);
        ASSERT_EQ(spectrum->points->size(), 2u);
        // The same factor of 1.0002 as through the interface alone, so the engine passes on the
        // corrected masses.
        EXPECT_NEAR((*spectrum->points)[0].mz, 1000.2, 1e-3);
        EXPECT_EQ(source.scanPool()->scan(10)->scanType().scanClass, 6);
    }
    // Later tests in this process see the shared manager, so the previous one is put back.
    raxoeng::DsiFactoryMgr::setInstance(previous);
}
