// The mzXML plug-in through the plug-in manager: scan tables, spectra, header and errors.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "mzxml_reader.h"
#include "mzxml_test_support.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/progress.h"
#include "pal/utf8_lenient.h"

using namespace mzxmltest;
using raxoeng::DataSourceIntf;

namespace {

// What an AppError carried, in a form that can be compared. All fields at their defaults mean that
// no AppError was thrown.
struct Failure {
    uint32_t hresult = 0;
    uint32_t messageId = 0;
    std::vector<std::wstring> arguments;
};

// Runs the action and turns an AppError into a value, so one test can check many failures in a
// row. Other exceptions pass through, which is why two tests below catch PAL::AssertFailure around
// it.
Failure failureOf(const std::function<void()>& action) {
    Failure failure;
    try {
        action();
    } catch (const PAL::AppError& e) {
        failure.hresult = static_cast<uint32_t>(e.hresult());
        failure.messageId = e.message().id();
        failure.arguments = e.message().arguments();
    }
    return failure;
}

// GoogleTest builds a new object for each test, so every test starts with an unopened data source
// and an empty event record. Tests that open several files replace intf before each open.
class MzXmlPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager hands out a shared factory, the same object the library's export returns, so
        // the fixture keeps a plain pointer and does not free it.
        factory = raxoeng::DsiFactoryMgr::instance()->getFactory(raxoeng::raxoDataSourceFormatMzXML, raxoeng::EventSocketPtr());
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null
        // factory.
        ASSERT_NE(factory, nullptr);
        intf.reset(factory->createIntf());
    }

    // There is one file name per test folder, so each call overwrites the file of the call before.
    // Write and open one case before preparing the next.
    std::string fixturePath(const Fixture& fixture) {
        const std::string path = testFolder() + "/f.mzXML";
        writeFile(path, fixture.text());
        return path;
    }

    // The path goes through fileNameToWide rather than fromUtf8 because a file name may hold bytes
    // that are not UTF-8. What the open logs ends up in handler.
    raxoeng::ScanTable open(const std::string& path) {
        return intf->callOpen(PAL::fileNameToWide(path), 1, raxoeng::OpenParams(), handler.socket(), raxoeng::ProgressPtr());
    }

    // Returns a copy, so the points outlive the spectrum they came from. The source must be open;
    // a failed read throws out of here.
    std::vector<raxoeng::DsPoint> points(uint32_t scan) {
        return *intf->callGetRawSpectrum(scan, raxoeng::EventSocketPtr())->points;
    }

    raxoeng::DataSourceIntfFactory* factory = nullptr;
    PAL::SmartPtr<DataSourceIntf> intf;
    // Gathers the events of all opens in a test until it is cleared.
    PAL::RecordingEventHandler handler;
};

}  // namespace

TEST_F(MzXmlPluginTest, ExportRefusesOtherVersions) {
    EXPECT_EQ(raxoeng::DsiFactoryMgr::displayName(10), L"mzXML");
    // The library the manager uses is opened by path. dlopen gives back the image already loaded,
    // which lets the export return the very factory the fixture holds.
    void* module = ::dlopen((std::string(HALVORN_BIN_DIR) + "/libraxo_ds_mzxml.so").c_str(), RTLD_NOW);
    ASSERT_NE(module, nullptr);
    // dlsym returns an untyped pointer, so the cast must name the export's real signature; nothing
    // checks it.
    const auto exported = reinterpret_cast<raxoeng::DataSourceIntfFactoryExport>(
        ::dlsym(module, raxoeng::exportSymbolName("ds_mzxml_get_intf_factory").c_str()));
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported(14, raxoeng::EventSocketPtr()), factory);
    // The versions just below and just above the accepted 14, so neither an older nor a newer
    // caller gets a factory.
    for (unsigned version : {13u, 15u}) {
        PAL::RecordingEventHandler events;
        EXPECT_EQ(exported(version, events.socket()), nullptr);
        const auto refused = logged(events, 0xCC020000);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].level, 1);
        EXPECT_EQ(refused[0].arguments, (std::vector<std::wstring>{L"mzXML"}));
        // The refusal must also work with no one listening: an empty socket gives null again and
        // no crash.
        EXPECT_EQ(exported(version, raxoeng::EventSocketPtr()), nullptr);
    }
}

TEST_F(MzXmlPluginTest, RealRunScanTableAndSpectra) {
    // The file holds one MS1 scan followed by one MS2 scan, which is enough to see both kinds of
    // table row.
    const auto table = open(kRealRun);
    ASSERT_EQ(table->size(), 2u);
    const auto& ms1 = (*table)[0];
    const auto& ms2 = (*table)[1];
    EXPECT_EQ(ms1.id, 1u);
    EXPECT_EQ(ms1.scanType.scanClass, 0);
    EXPECT_EQ(ms1.scanType.msLevel, 1);
    EXPECT_EQ(ms1.scanType.ionPolarity, 0);
    EXPECT_EQ(ms1.label.kind, -1);
    EXPECT_DOUBLE_EQ(ms1.retentionTime, 353.43);
    EXPECT_DOUBLE_EQ(ms1.intensity, 1.66755e7);
    // An MS1 scan has no precursor: the m/z is plain 0, while charge and scan id take their
    // "unknown" values.
    EXPECT_EQ(ms1.precursorMz, 0.0);
    EXPECT_EQ(ms1.precursorCharge, raxoeng::kUnknownCharge);
    EXPECT_EQ(ms1.precursorId, raxoeng::kUnknownScanId);
    EXPECT_EQ(ms2.id, 2u);
    EXPECT_EQ(ms2.scanType.msLevel, 2);
    EXPECT_DOUBLE_EQ(ms2.precursorMz, 445.35);
    // The MS2 scan has a precursor m/z but its charge is reported as unknown, so the two are
    // independent of each other.
    EXPECT_EQ(ms2.precursorCharge, raxoeng::kUnknownCharge);
    // The precursor scan is the MS1 scan before it, here scan 1.
    EXPECT_EQ(ms2.precursorId, 1u);
    EXPECT_EQ(logged(handler, 0x4C020006).size(), 1u);

    EXPECT_TRUE(intf->callIsCentroided());
    EXPECT_EQ(intf->callGetExperimentType(), raxoeng::raxoExperimentTypeLCMSMS);
    EXPECT_EQ(intf->callGetTICStyle(), raxoeng::raxoTICStyleStandard);
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    EXPECT_TRUE(intf->callIsDataAcquisitionComplete());

    raxoeng::RawSpecInfo info;
    // The point count can be asked for before any spectrum has been read.
    intf->callGetRawSpecInfo(2, info);
    EXPECT_EQ(info.pointCount, 43);
    EXPECT_TRUE(info.centroided);
    // A separate recorder, so the event of the spectrum read is not mixed with those of the open.
    PAL::RecordingEventHandler spectrumEvents;
    const auto spectrum = intf->callGetRawSpectrum(1, spectrumEvents.socket());
    EXPECT_EQ(spectrum->formatCode, 0);
    ASSERT_EQ(spectrum->points->size(), 1313u);
    // Peaks are stored as 32-bit values. The expected number is rounded to float and then widened,
    // because the double literal itself would not compare equal.
    EXPECT_EQ((*spectrum->points)[0].mz, static_cast<double>(400.389587402f));
    EXPECT_EQ((*spectrum->points)[0].intensity, 11411.0);
    const auto read = logged(spectrumEvents, 0x4C030004);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].level, 7);
    // The point count comes first, then the scan number.
    EXPECT_EQ(read[0].arguments, (std::vector<std::wstring>{L"1313", L"1"}));
}

// A file named in Latin-1 in a folder so named (names Linux allows, no UTF-8) opens by its
// bytes, as under a UTF-8 name.
TEST_F(MzXmlPluginTest, AFileOfAnyNameOpens) {
    // The byte E9 would start a three-byte sequence in UTF-8, but "t" cannot continue one, so the
    // name is not valid UTF-8. The hex escape ends at "t" because that is not a hex digit.
    const std::string folder = testFolder() + "/dossier-\xE9t\xE9";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kRealRun, folder + "/caf\xE9.mzXML");
    const auto table = open(folder + "/caf\xE9.mzXML");
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ(points(1).size(), 1313u);
}

TEST_F(MzXmlPluginTest, HeaderFromTheInstrument) {
    // Opening for browsing gives the header only, as the two checks at the end of this test show.
    intf->callOpenForBrowse(PAL::fromUtf8(kRealRun), 1, handler.socket());
    const raxoeng::HeaderInfo header = intf->callGetHeaderInfo();
    // Item 8 occurs twice and the order counts, so the header is compared as a list of pairs and
    // not as a map. Item 4 is present even though its text is empty.
    const std::vector<std::pair<int32_t, std::wstring>> expected = {
        {0, PAL::fromUtf8(kRealRun)}, {4, L""}, {6, L"ThermoFinnigan LCQ Deca"}, {7, L"Ion Trap"},
        {8, L"Ionisation|ESI"}, {8, L"Detector|EMT"}};
    const std::vector<std::pair<int32_t, std::wstring>> items(header.begin(), header.end());
    EXPECT_EQ(items, expected);
    // After a browse-only open, calls that need the scans fail with the same code as on a source
    // that was never opened.
    EXPECT_EQ(failureOf([&] { intf->callIsCentroided(); }).hresult, 0x80040801u);
    EXPECT_EQ(failureOf([&] { intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr()); }).hresult, 0x80040801u);
}

TEST_F(MzXmlPluginTest, PrecursorScansAndCharges) {
    Fixture fixture;
    fixture.scans = simpleScans(7);
    // Two cycles: scan 1 is MS1 and is the precursor scan of 2 and 3; scan 4 is MS1 and is that of
    // 5, 6 and 7.
    const int levels[] = {1, 2, 2, 1, 2, 2, 2};
    // "0", "50" and the lowest 32-bit integer are no usable charges and must come out as unknown.
    // The last one also has no positive counterpart in 32 bits and does not fit the table's 16-bit
    // field. "-2" and "3" are kept as written.
    const char* charges[] = {"", "0", "50", "", "-2", "3", "-2147483648"};
    for (int i = 0; i < 7; ++i) {
        fixture.scans[i].msLevel = levels[i];
        if (levels[i] == 2) fixture.scans[i].precursor = "500.5";
        fixture.scans[i].charge = charges[i];
    }
    const auto table = open(fixturePath(fixture));
    ASSERT_EQ(table->size(), 7u);
    const uint32_t none = raxoeng::kUnknownScanId;
    const std::vector<uint32_t> precursors = {none, 1, 1, none, 4, 4, 4};
    // 32767 is the value for an unknown charge, the one the MS1 scans get as well.
    const std::vector<int16_t> expectedCharges = {32767, 32767, 32767, 32767, -2, 3, 32767};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ((*table)[i].precursorId, precursors[i]) << i;
        EXPECT_EQ((*table)[i].precursorCharge, expectedCharges[i]) << i;
        EXPECT_EQ((*table)[i].precursorMz, levels[i] == 2 ? 500.5 : 0.0) << i;
    }
    EXPECT_EQ(intf->callGetExperimentType(), raxoeng::raxoExperimentTypeLCMSMS);
}

TEST_F(MzXmlPluginTest, ExperimentTypes) {
    struct Case {
        std::vector<int> levels;
        int32_t type;
    };
    // A run of one scan and a run of several get different types: one MS1 scan gives 0 and two
    // give 1, one MS2 scan gives 2 and two give 3. Level 3 alone gives -1 whatever the count, but
    // next to an MS1 scan it changes nothing: {1, 3} gives 1, like {1, 1}.
    const std::vector<Case> cases = {{{1}, 0}, {{2}, 2}, {{3}, -1}, {{1, 1}, 1}, {{2, 2}, 3}, {{3, 3}, -1}, {{1, 3}, 1}};
    for (const auto& c : cases) {
        Fixture fixture;
        fixture.scans = simpleScans(static_cast<int>(c.levels.size()));
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            fixture.scans[i].msLevel = c.levels[i];
            // Set on MS1 scans too, which must not change the type.
            fixture.scans[i].precursor = "400";
        }
        // An open source refuses a second open, so each case needs its own.
        intf.reset(factory->createIntf());
        open(fixturePath(fixture));
        EXPECT_EQ(intf->callGetExperimentType(), c.type);
    }
}

TEST_F(MzXmlPluginTest, ProfileDataAndLowMasses) {
    Fixture fixture;
    fixture.scans = simpleScans(1);
    // Pairs of m/z and intensity: 0.5, 1.0, 1.5 and 300.25. Points at m/z 1 or less are dropped,
    // the limit itself included, so two remain and the first is 1.5.
    fixture.scans[0].values = {0.5f, 7.0f, 1.0f, 8.0f, 1.5f, 9.0f, 300.25f, 10.0f};
    // Profile data is accepted from this software name; OpenFailures shows that the same header
    // with mzStar is refused.
    fixture.processing = " <dataProcessing centroided=\"0\">\n  <software type=\"conversion\" name=\"other\"/>\n </dataProcessing>\n";
    open(fixturePath(fixture));
    EXPECT_FALSE(intf->callIsCentroided());
    const auto spectrum = intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr());
    EXPECT_EQ(spectrum->formatCode, 3);
    EXPECT_EQ(spectrum->profileState, 1);
    ASSERT_EQ(spectrum->points->size(), 2u);
    EXPECT_EQ((*spectrum->points)[0].mz, 1.5);
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info);
    // The count must leave out the dropped points too, or it would disagree with the spectrum's 2.
    EXPECT_EQ(info.pointCount, 2);
    EXPECT_FALSE(info.centroided);
}

TEST_F(MzXmlPluginTest, OpenFailures) {
    struct Case {
        const char* name;
        // Gets a sound two-scan fixture and spoils one thing in it, so a failure can be put down
        // to that change.
        std::function<void(Fixture&)> change;
        uint32_t hresult;
        uint32_t messageId;
        std::wstring text;  // second argument, when any
    };
    // "Too many scans claimed" says 5 where the file holds 2. "Scan number out of order" numbers
    // the second scan 9 instead of 2. An empty text means that the arguments are not checked.
    const std::vector<Case> cases = {
        {"no scan count", [](Fixture& f) { f.scanCount = ""; }, 0x80040802, 0xC8020003,
         L"File corrupt. Can't determine scan count"},
        {"no schema", [](Fixture& f) { f.schema = "mzXML_3.0"; }, 0x80040802, 0xC8020003,
         L"Document does not conform to version 2.0 of mzXML schema"},
        {"too many scans claimed", [](Fixture& f) { f.scanCount = "5"; }, 0x80040802, 0xC8020003,
         L"File corrupt. Unable to read/create index"},
        {"profile from mzStar", [](Fixture& f) {
             f.processing = " <dataProcessing centroided=\"0\">\n  <software type=\"conversion\" name=\"mzStar\"/>\n </dataProcessing>\n";
         }, 0x80040847, 0xC8020047, L""},
        {"scan number out of order", [](Fixture& f) { f.scans[1].num = 9; }, 0x8004081A, 0xC802001A, L""},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so no change carries over into the next one.
        Fixture fixture;
        fixture.scans = simpleScans(2);
        c.change(fixture);
        intf.reset(factory->createIntf());
        const std::string path = fixturePath(fixture);
        const Failure failure = failureOf([&] { open(path); });
        EXPECT_EQ(failure.hresult, c.hresult) << c.name;
        EXPECT_EQ(failure.messageId, c.messageId) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{PAL::fromUtf8(path), c.text})) << c.name;
        }
    }
}

namespace {

// The text with the first `from` after `after` replaced by `to`.
std::string replaced(std::string text, const std::string& after, const std::string& from, const std::string& to) {
    // The inner find sets where the search starts. If `after` is missing it returns npos, the
    // outer find then returns npos too, and the text stays as it was; the case would open without
    // error and fail its checks.
    const std::size_t at = text.find(from, text.find(after));
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Forms the reader cannot read end the open with the format error, never an assertion; a
// scan whose start tag the file cuts is refused with the scan-table error.
TEST_F(MzXmlPluginTest, UnreadableFormsFailTheOpen) {
    const std::wstring formatError = L"Document does not conform to version 2.0 of mzXML schema";
    struct Case {
        const char* name;
        // Works on the finished text, since these cases differ in how an attribute is spelled and
        // not in its value.
        std::function<std::string(const std::string&)> change;
        uint32_t hresult;
        uint32_t messageId;
        std::wstring text;  // second argument, when any
    };
    // Anchors each change to the second scan, so an attribute spelled the same in the first scan
    // is left alone.
    const std::string scan2 = "<scan num=\"2\"";
    // Single quotes and blanks around "=" are well-formed XML, but this reader does not take them.
    // The open must then fail rather than go on with a missing or default value. The last case
    // ends the text before retentionTime, so the start tag of scan 2 never closes.
    const std::vector<Case> cases = {
        {"single-quoted msLevel", [&](const std::string& t) { return replaced(t, scan2, "msLevel=\"1\"", "msLevel='1'"); },
         0x80040802, 0xC8020003, formatError},
        {"single-quoted polarity", [&](const std::string& t) { return replaced(t, scan2, "polarity=\"-\"", "polarity='-'"); },
         0x80040802, 0xC8020003, formatError},
        {"blanks around =", [&](const std::string& t) { return replaced(t, scan2, "msLevel=\"1\"", "msLevel = \"1\""); },
         0x80040802, 0xC8020003, formatError},
        {"blank before =", [&](const std::string& t) { return replaced(t, scan2, "peaksCount=", "peaksCount ="); },
         0x80040802, 0xC8020003, formatError},
        {"single-quoted charge",
         [&](const std::string& t) { return replaced(t, scan2, "precursorCharge=\"2\"", "precursorCharge='2'"); },
         0x80040802, 0xC8020003, formatError},
        {"cut inside the last start tag",
         [&](const std::string& t) { return t.substr(0, t.find("retentionTime", t.find(scan2))); }, 0x8004081A,
         0xC802001A, L""},
    };
    for (const auto& c : cases) {
        Fixture fixture;
        fixture.scans = simpleScans(2);
        // This and the next three values must match the texts searched for in the cases above,
        // such as polarity="-", or the replacement finds nothing.
        fixture.scans[1].msLevel = 1;
        fixture.scans[1].polarity = "-";
        fixture.scans[1].precursor = "500.5";
        fixture.scans[1].charge = "2";
        // Blanks added to the text would shift what follows and make stored offsets wrong; without
        // an index, the spelling is the only thing under test.
        fixture.withIndex = false;
        intf.reset(factory->createIntf());
        const std::string path = testFolder() + "/f.mzXML";
        writeFile(path, c.change(fixture.text()));
        const Failure failure = failureOf([&] { open(path); });
        EXPECT_EQ(failure.hresult, c.hresult) << c.name;
        EXPECT_EQ(failure.messageId, c.messageId) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{PAL::fromUtf8(path), c.text})) << c.name;
        }
    }
}

// A charge without a sign takes the sign of the scan's polarity: "2" becomes -2 in a negative scan
// and stays 2 in a positive one. "-3" in a negative scan is not turned round, and a missing charge
// stays unknown.
TEST_F(MzXmlPluginTest, NegativeRunChargesFollowThePolarity) {
    Fixture fixture;
    fixture.scans = simpleScans(4);
    const char* polarities[] = {"-", "-", "-", "+"};
    const char* charges[] = {"", "2", "-3", "2"};
    for (int i = 0; i < 4; ++i) {
        fixture.scans[i].polarity = polarities[i];
        // Only the first scan is MS1, and it gets neither precursor nor charge.
        fixture.scans[i].msLevel = i == 0 ? 1 : 2;
        if (i > 0) fixture.scans[i].precursor = "500.5";
        fixture.scans[i].charge = charges[i];
    }
    const auto table = open(fixturePath(fixture));
    ASSERT_EQ(table->size(), 4u);
    const std::vector<int16_t> expected = {32767, -2, -3, 2};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*table)[i].precursorCharge, expected[i]) << i;
}

TEST_F(MzXmlPluginTest, CompressedPeaksAreRefused) {
    struct Case {
        const char* attribute;
        bool refused;
    };
    // Only the exact text compressionType="none" is accepted. The single-quoted form is refused
    // although it means the same, since the reader cannot tell what it says and must not guess.
    const Case cases[] = {{"compressionType=\"zlib\"", true},
                          {"compressionType=\"gzip\"", true},
                          {"compressionType='none'", true},
                          {"compressionType=\"none\"", false}};
    for (const Case& c : cases) {
        Fixture fixture;
        fixture.scans = simpleScans(1);
        // Four values whose raw bytes decode as 8 x peaksCount bytes: read as raw data they
        // would give garbage peaks with no error.
        fixture.scans[0].peaksAttributes += std::string(" ") + c.attribute;
        intf.reset(factory->createIntf());
        // Drops the events of the case before.
        handler.clear();
        // The open succeeds in all four cases: the compression is looked at when peaks are read,
        // not when the scan table is built.
        open(fixturePath(fixture));
        const Failure failure = failureOf([&] { points(1); });
        if (!c.refused) {
            // Zero means that no AppError was thrown, so the peaks were read.
            EXPECT_EQ(failure.hresult, 0u) << c.attribute;
            continue;
        }
        EXPECT_EQ(failure.hresult, 0x8004081Cu) << c.attribute;
        // The plug-in reports the refusal in general words, as if the tag were absent. The precise
        // reason is only in the reader's log, which is why the reader is used directly below.
        EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"1", L"No <peaks> tag"})) << c.attribute;
        PAL::RecordingEventHandler events;
        std::vector<float> mz, intensity;
        raxoeng::MzXmlReader reader;
        // Opens the file fixturePath has just written, with a recorder of its own, since points()
        // passes an empty socket and would lose the event.
        ASSERT_TRUE(reader.open(PAL::fromUtf8(testFolder() + "/f.mzXML"), false, events.socket(), raxoeng::ProgressPtr()));
        EXPECT_FALSE(reader.readPeaks(1, mz, intensity, events.socket()));
        const auto named = logged(events, 0xCC0236B3);
        ASSERT_EQ(named.size(), 1u) << c.attribute;
        // The event names the scan and the one form that would have been accepted.
        EXPECT_EQ(named[0].arguments, (std::vector<std::wstring>{L"1", L"compressionType=\"none\""})) << c.attribute;
    }
}

TEST_F(MzXmlPluginTest, CutRunFailsToOpen) {
    const Failure failure = failureOf([&] { open(kCutRun); });
    EXPECT_EQ(failure.hresult, 0x80040802u);
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{PAL::fromUtf8(kCutRun), L"File corrupt. Unable to read/create index"}));
    // A failed open leaves the source closed: later calls fail as if it had never been opened.
    EXPECT_EQ(failureOf([&] { intf->callGetSampleCount(); }).hresult, 0x80040801u);
}

// The order of the steps counts: the refused opens all use the same source, which must stay closed
// and usable until the real open further down.
TEST_F(MzXmlPluginTest, ContractErrors) {
    raxoeng::OpenParams params;
    // Open parameters with this flag set are refused for mzXML, even though the file itself is
    // fine.
    params.flags = raxoeng::OpenParams::kCentroidedSet;
    EXPECT_EQ(failureOf([&] { intf->callOpen(PAL::fromUtf8(kRealRun), 1, params, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr()); })
                  .hresult,
              0x8004081Bu);
    // An mzXML file has one sample, so sample 2 does not exist.
    EXPECT_EQ(failureOf([&] { intf->callOpenForBrowse(PAL::fromUtf8(kRealRun), 2, raxoeng::EventSocketPtr()); }).hresult,
              0x80040804u);
    EXPECT_EQ(failureOf([&] { intf->callOpenForBrowse(L"/no/such/file.mzXML", 1, raxoeng::EventSocketPtr()); }).hresult,
              0x80040802u);
    // None of the three refused opens may have left the source half open.
    EXPECT_EQ(failureOf([&] { intf->callGetHeaderInfo(); }).hresult, 0x80040801u);
    open(kRealRun);
    // A second open is refused even for the same file.
    EXPECT_EQ(failureOf([&] { open(kRealRun); }).hresult, 0x80040800u);
    // Scan numbers start at 1 and this run has two scans, so 0 and 3 are the nearest numbers
    // outside.
    for (uint32_t scan : {0u, 3u}) {
        const Failure failure = failureOf([&] { intf->callGetRawSpectrum(scan, raxoeng::EventSocketPtr()); });
        EXPECT_EQ(failure.hresult, 0x80040808u);
        EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{std::to_wstring(scan)}));
    }
}

TEST_F(MzXmlPluginTest, SpectrumFailures) {
    Fixture fixture;
    fixture.scans = simpleScans(3);
    // Only 32-bit peaks are read. Other precisions end in the same general error as an absent tag.
    fixture.scans[0].peaksAttributes = "precision=\"64\" byteOrder=\"network\" pairOrder=\"m/z-int\"";
    // Three values where the scan's two points need four: 12 bytes instead of 16, so the decoding
    // must notice the shortage and not return a partial scan.
    fixture.scans[1].peaksText = networkFloats({1, 2, 3});
    // Faulty peaks do not stop the open, because they are decoded only when their scan is read.
    open(fixturePath(fixture));
    const Failure precision = failureOf([&] { intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr()); });
    EXPECT_EQ(precision.hresult, 0x8004081Cu);
    EXPECT_EQ(precision.arguments, (std::vector<std::wstring>{L"1", L"No <peaks> tag"}));
    const Failure shortData = failureOf([&] { intf->callGetRawSpectrum(2, raxoeng::EventSocketPtr()); });
    EXPECT_EQ(shortData.hresult, 0x8004081Cu);
    ASSERT_EQ(shortData.arguments.size(), 2u);
    // Only part of the text is checked, so the decoder's details may change without breaking the
    // test.
    EXPECT_NE(shortData.arguments[1].find(L"Decoding error"), std::wstring::npos) << PAL::toUtf8(shortData.arguments[1]);
    // A scan that cannot be read does not spoil the ones after it.
    EXPECT_EQ(points(3).size(), 2u);
}

TEST_F(MzXmlPluginTest, ProgressOfTheOpen) {
    PAL::RecordingEventHandler progressEvents;
    // The root of the progress for the whole open; its percentages go to a recorder separate from
    // the ordinary events.
    raxoeng::ProgressPtr root(new PAL::Progress(1, PAL::Message(0x4C020006), progressEvents.socket(), 1, 1));
    const std::string path = testFolder() + "/generated.mzXML";
    // Without an index the open has to search the file for its scans, which adds that stage to the
    // building of the scan table.
    generate(path, {"--scans", "60", "--peaks", "10", "--index", "none"});
    const auto table = intf->callOpen(PAL::fromUtf8(path), 1, raxoeng::OpenParams(), raxoeng::EventSocketPtr(), root);
    EXPECT_EQ(table->size(), 60u);
    const auto percents = progressEvents.progressPercents();
    // The two checks below dereference the largest and the smallest element, which an empty list
    // does not have.
    ASSERT_FALSE(percents.empty());
    // the search for scans and the scan table each report their share of the open
    EXPECT_GE(*std::max_element(percents.begin(), percents.end()), 95) << ::testing::PrintToString(percents);
    EXPECT_GE(*std::min_element(percents.begin(), percents.end()), 0);
}

// A scan of an MS level the scan table cannot hold fails the open with the plug-in's own
// error, naming the file and the scan, never with an assertion.
TEST_F(MzXmlPluginTest, MsLevelsOutsideTheScanTableFailTheOpenNamingTheScan) {
    // 0 and 17 lie just outside the range on either side. 65537 is 65536 + 1: cut down to 16 bits
    // it would become 1 and pass as a valid level, so the check must come before any narrowing.
    const struct {
        int level;
        std::wstring text;
    } cases[] = {
        {0, L"scan 2 has MS level 0, outside 1 to 16"},
        {17, L"scan 2 has MS level 17, outside 1 to 16"},
        {-3, L"scan 2 has MS level -3, outside 1 to 16"},
        {65537, L"scan 2 has MS level 65537, outside 1 to 16"},
    };
    for (const auto& c : cases) {
        Fixture fixture;
        fixture.scans = simpleScans(3);
        // The second of three scans, so the error has to find the right number and cannot simply
        // name the first scan.
        fixture.scans[1].msLevel = c.level;
        intf.reset(factory->createIntf());
        const std::string path = fixturePath(fixture);
        // Declared outside the try: after an assertion the checks below still run, and fail on the
        // default values.
        Failure failure;
        try {
            // An assertion passes through failureOf. It is caught here so that it counts as a
            // failure of this level and the remaining levels are still tried.
            failure = failureOf([&] { open(path); });
        } catch (const PAL::AssertFailure& e) {
            ADD_FAILURE() << "level " << c.level << ": assertion " << PAL::toUtf8(e.text());
        }
        EXPECT_EQ(failure.hresult, 0x80040802u) << c.level;
        EXPECT_EQ(failure.messageId, 0xC8020003u) << c.level;
        EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{PAL::fromUtf8(path), c.text})) << c.level;
    }
    // Level 16 is the highest the table holds.
    Fixture fixture;
    fixture.scans = simpleScans(2);
    fixture.scans[1].msLevel = 16;
    intf.reset(factory->createIntf());
    EXPECT_EQ(open(fixturePath(fixture))->at(1).scanType.msLevel, 16);
}

// mzXML allows a scan's pairs in any order: a scan whose m/z values fall is handed on in the
// file's order (the engine puts the points in m/z order where they enter it), never refused;
// the other scans of the run read as before. Points the spectrum drops (m/z 1 or less) are
// dropped as ever.
TEST_F(MzXmlPluginTest, AScanOutOfOrderIsHandedOnInTheFilesOrder) {
    Fixture fixture;
    fixture.scans = simpleScans(4);
    // The m/z values fall: 300, 200, 100. Sorted points would put 100 first, which the checks on
    // second[0] and second[2] would catch.
    fixture.scans[1].values = {300.0f, 1.0f, 200.0f, 2.0f, 100.0f, 3.0f};
    // Of m/z 0.5, 150, 1, 150 and 151 the first and third are dropped, leaving 3 points. The two
    // equal values both stay: the plug-in does not merge them.
    fixture.scans[2].values = {0.5f, 1.0f, 150.0f, 2.0f, 1.0f, 3.0f, 150.0f, 4.0f, 151.0f, 5.0f};
    const std::string path = fixturePath(fixture);
    open(path);
    raxoeng::RawSpecInfo info;
    // Asked before the spectrum: the count must not depend on the order of the points either.
    intf->callGetRawSpecInfo(2, info);
    EXPECT_EQ(info.pointCount, 3);
    Failure failure;
    std::vector<raxoeng::DsPoint> second;
    try {
        failure = failureOf([&] { second = points(2); });
    } catch (const PAL::AssertFailure& e) {
        ADD_FAILURE() << "assertion " << PAL::toUtf8(e.text());
    }
    EXPECT_EQ(failure.hresult, 0u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].mz, 300.0);
    EXPECT_EQ(second[2].mz, 100.0);
    // The intensity moves with its m/z: 3 belongs to 100.
    EXPECT_EQ(second[2].intensity, 3.0);
    EXPECT_EQ(points(1).size(), 2u);
    EXPECT_EQ(points(3).size(), 3u);
    EXPECT_EQ(points(4).size(), 2u);
}

TEST_F(MzXmlPluginTest, ALargeScanReadStopsAtTheStopRequestAndLeavesNothingBehind) {
    // One profile scan of 1.5 million points (a text of 16 MB): its point count and its spectrum
    // read the engine's stop request between pieces of a few MB, and end with ReadStopped once it
    // is true. A stopped read caches nothing: the next read without a request gives the whole
    // scan, as a read never stopped does.
    Fixture fixture;
    fixture.processing = "<dataProcessing centroided=\"0\">\n  <software type=\"conversion\" name=\"test\"/>\n </dataProcessing>\n";
    Scan scan;
    scan.num = 1;
    // 1.5 million points of 8 bytes are 12 MB, and base64 turns every 3 bytes into 4 characters,
    // hence the 16 MB of text.
    const std::size_t count = 1500000;
    scan.values.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // The values must be kept as floats, as the file stores them, so that the checks at the
        // end can ask for exact equality.
        scan.values.push_back(400.0f + 0.001f * static_cast<float>(i));
        scan.values.push_back(static_cast<float>(i % 1000));
    }
    fixture.scans = {scan};
    open(fixturePath(fixture));

    std::size_t asked = 0;
    // Makes a request that answers false until it has been asked `call` times and then true. It
    // also resets the counter, so `asked` covers only the latest read. The lambda refers to
    // `asked`, which must therefore outlive the request.
    auto stopAt = [&asked](std::size_t call) {
        asked = 0;
        return raxoeng::StopRequest([&asked, call] { return ++asked >= call; });
    };
    // The largest size_t, a number of requests no read reaches.
    const std::size_t never = static_cast<std::size_t>(-1);
    // Stopped at the first and at a later request, for the count and the spectrum.
    for (const std::size_t call : {std::size_t(1), std::size_t(3)}) {
        raxoeng::RawSpecInfo info;
        EXPECT_THROW(intf->callGetRawSpecInfo(1, info, stopAt(call)), raxoeng::ReadStopped) << call;
        // Exactly `call` requests: the read ends at the first true answer and does not ask again.
        EXPECT_EQ(asked, call);
        // Follows a stopped count of the same scan and must reach the same request number, so the
        // earlier read has left nothing that shortens this one.
        EXPECT_THROW(intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr(), stopAt(call)), raxoeng::ReadStopped) << call;
        EXPECT_EQ(asked, call);
    }
    // Never stopped: the request is read several times over the scan, and the reads are whole.
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info, stopAt(never));
    // More than 3 requests over a whole read, so the stop at the third one above fell inside the
    // scan and not at its end.
    EXPECT_GE(asked, 4u);
    EXPECT_EQ(info.pointCount, static_cast<int32_t>(count));
    const raxoeng::DsSpectrumPtr spectrum = intf->callGetRawSpectrum(1, raxoeng::EventSocketPtr(), stopAt(never));
    ASSERT_EQ(spectrum->points->size(), count);
    // The first point, one a third of the way in (500000) and the last (1499999): a piece lost or
    // joined wrongly would shift the later ones.
    for (const std::size_t i : {std::size_t(0), count / 3, count - 1}) {
        EXPECT_EQ((*spectrum->points)[i].mz, static_cast<double>(scan.values[2 * i])) << i;
        EXPECT_EQ((*spectrum->points)[i].intensity, static_cast<double>(scan.values[2 * i + 1])) << i;
    }
    // Without a request (the engine's other calls), nothing is asked.
    EXPECT_EQ(points(1).size(), count);
}
