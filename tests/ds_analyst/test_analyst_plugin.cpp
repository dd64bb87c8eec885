// The AB Analyst plug-in end to end, through the plug-in manager: open, scan table, header,
// spectra, and the refusals of bad requests and damaged files.

#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "analyst_test_support.h"
#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/progress.h"
#include "pal/utf8_lenient.h"
#include "wiff_fixture.h"

using namespace wiff_fixture;
using analyst_test::appErrorOf;
using raxoeng::DataSourceIntf;
using raxoeng::EventSocketPtr;
using raxoeng::ScanHeader;

namespace {

// One period of a survey and two product scans, `cycles` full cycles plus `extra` scans.
SampleSpec cycleSample(size_t scans) {
    // The period has three experiments, so each group of three scans is one cycle: 7 scans make
    // two cycles and one scan left over.
    SampleSpec sample;
    sample.periods = {periodOf({0, 9, 9})};
    // Start times are in milliseconds: the first scan's 1000 comes back as a retention time of 1.0
    // second.
    for (size_t i = 0; i < scans; ++i) sample.scans.push_back(timeScan(1000.0 * (i + 1)));
    // One entry for each period. It has to match the number of scans, as a count beyond the scan
    // index makes the open fail.
    sample.scanCounts = {static_cast<int32_t>(scans)};
    return sample;
}

// Gives each test a folder, a file path in it and one unopened interface object. Tests that need
// more than one successful open create further objects from factory, because an open object
// refuses a second open.
class AnalystPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = analyst_test::testFolder() + "/run.wiff";
        factory = raxoeng::DsiFactoryMgr::instance()->getFactory(1, EventSocketPtr());
        intf.reset(factory->createIntf());
    }

    // Replaces the file at path on each call. The conversion is the one for file names, so a path
    // that is not valid UTF-8 still leads back to the same bytes.
    std::wstring write(const WiffSpec& spec) {
        writeWiff(spec, path);
        return PAL::fileNameToWide(path);
    }

    raxoeng::ScanTable open(const WiffSpec& spec, int32_t sample = 1) {
        return intf->callOpen(write(spec), sample, raxoeng::OpenParams(), handler.socket(), raxoeng::ProgressPtr());
    }

    static WiffSpec specOf(const SampleSpec& sample) {
        WiffSpec spec;
        spec.samples = {sample};
        return spec;
    }

    std::string path;
    // Borrowed from the factory manager and not deleted here; the objects it creates belong to
    // whoever asked for them, as intf does.
    raxoeng::DataSourceIntfFactory* factory = nullptr;
    std::unique_ptr<DataSourceIntf> intf;
    PAL::RecordingEventHandler handler;
};

// Turns each scan's label into {period, cycle, experiment}, so a whole table can be compared in
// one expression.
std::vector<std::vector<int32_t>> labelsOf(const std::vector<ScanHeader>& table) {
    std::vector<std::vector<int32_t>> labels;
    for (const auto& h : table) labels.push_back({h.label.pce.period, h.label.pce.cycle, h.label.pce.experiment});
    return labels;
}

std::vector<uint32_t> idsOf(const std::vector<ScanHeader>& table) {
    std::vector<uint32_t> ids;
    for (const auto& h : table) ids.push_back(h.id);
    return ids;
}

}  // namespace

TEST_F(AnalystPluginTest, OpensListsScansAndReturnsSpectra) {
    SampleSpec sample = cycleSample(7);
    // Scan 2, the first product scan of cycle 0, gets a precursor and charge in the scan index;
    // they are checked on the table below.
    sample.scans[1].precursorMz = 445.12;
    sample.scans[1].precursorValue = 2;
    const auto table = open(specOf(sample));
    ASSERT_EQ(table->size(), 6u);  // the seventh scan opens a cycle that stays incomplete
    EXPECT_EQ(labelsOf(*table), (std::vector<std::vector<int32_t>>{
                                    {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}}));
    EXPECT_EQ(idsOf(*table), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    const ScanHeader& survey = (*table)[0];
    const ScanHeader& product = (*table)[1];
    EXPECT_EQ(survey.scanType.scanClass, 0);
    EXPECT_EQ(survey.scanType.msLevel, 1);
    EXPECT_EQ(survey.scanType.ionPolarity, 0);
    EXPECT_EQ(survey.retentionTime, 1.0);
    EXPECT_EQ(survey.intensity, 100.0);
    EXPECT_EQ(survey.precursorId, raxoeng::kUnknownScanId);
    EXPECT_EQ(product.scanType.msLevel, 2);
    EXPECT_EQ(product.precursorMz, 445.12);  // information-dependent: from the scan index
    EXPECT_EQ(product.precursorCharge, 2);
    EXPECT_EQ(product.precursorId, 1u);
    // A product scan points to the survey scan of its own cycle: scan 2 refers to scan 1, and scan
    // 6, in the second cycle, to scan 4.
    EXPECT_EQ((*table)[5].precursorId, 4u);

    const auto spectrum = intf->callGetRawSpectrum(2, handler.socket());
    EXPECT_EQ(spectrum->formatCode, 2);
    EXPECT_EQ(spectrum->profileState, 0);
    EXPECT_EQ(spectrum->parameters, (std::vector<double>{0.2, 0.5, 0.625, 1.0, 100.0}));
    ASSERT_EQ(spectrum->points->size(), 5u);
    // Compared with a tolerance because the mass is calculated from the calibration; the
    // intensities are whole counts and compare exactly.
    EXPECT_NEAR((*spectrum->points)[0].mz, 98.01, 1e-9);
    EXPECT_EQ((*spectrum->points)[1].intensity, 7.0);
    EXPECT_EQ((*spectrum->points)[3].intensity, 9.0);

    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(5, info);  // read once, then cached
    EXPECT_EQ(info.pointCount, 5);
    EXPECT_FALSE(info.centroided);
    // The same scan read as a spectrum must agree with the point count reported just before.
    EXPECT_EQ(intf->callGetRawSpectrum(5, EventSocketPtr())->points->size(), 5u);
    EXPECT_FALSE(intf->callIsCentroided());
    EXPECT_EQ(intf->callGetTICStyle(), 3);
    EXPECT_EQ(intf->callGetExperimentType(), 5);  // LCMSMS
    EXPECT_TRUE(intf->callIsDataAcquisitionComplete());
    EXPECT_EQ(intf->callGetSampleCount(), 1);
}

// A WIFF file named in Latin-1 in a folder so named (names Linux allows, no UTF-8) opens by
// its bytes, its companion scan file with it.
TEST_F(AnalystPluginTest, AFileOfAnyNameOpens) {
    // \xE9 is a single Latin-1 byte, which is not valid UTF-8 here. Each escape ends where it
    // should because the character after it is no hexadecimal digit.
    const std::string latin1 = analyst_test::testFolder() + "/dossier-\xE9t\xE9";
    ASSERT_EQ(::mkdir(latin1.c_str(), 0700), 0);
    // Must be set before open(), since write() uses this member for both the file and the returned
    // name.
    path = latin1 + "/caf\xE9.wiff";
    const auto table = open(specOf(cycleSample(7)));
    ASSERT_EQ(table->size(), 6u);
    // The scan data are in the companion file, so points in the spectrum show that this file was
    // found under its Latin-1 name too.
    EXPECT_FALSE(intf->callGetRawSpectrum(2, handler.socket())->points->empty());
}

// Nine scans make three cycles: ids 1 to 3, 4 to 6 and 7 to 9. The empty product scan 3 is
// dropped, the empty survey scan 4 stays because its products have data, and the wholly empty last
// cycle disappears.
TEST_F(AnalystPluginTest, EmptyScansAtTheHighestLevelOfACycleAreLeftOut) {
    SampleSpec sample = cycleSample(9);
    sample.scans[2] = emptyScan(3000);  // cycle 0: an empty product scan
    sample.scans[3] = emptyScan(4000);  // cycle 1: an empty survey, products with data
    for (size_t i = 6; i < 9; ++i) sample.scans[i] = emptyScan(1000.0 * (i + 1));  // cycle 2: all empty
    const auto table = open(specOf(sample));
    // The remaining scans keep their ids, so the list has gaps and an id is not a position in the
    // table.
    EXPECT_EQ(idsOf(*table), (std::vector<uint32_t>{1, 2, 4, 5, 6}));
    int32_t level = 0;
    const auto leftOut = analyst_test::logArguments(handler, 0x4C030001, &level);
    // Scans 3, 7, 8 and 9, with one log event for each.
    ASSERT_EQ(leftOut.size(), 4u);
    EXPECT_EQ(level, 7);
    EXPECT_EQ(leftOut[0], (std::vector<std::wstring>{L"3", L"3"}));
    EXPECT_EQ(leftOut[1][0], L"7");
}

TEST_F(AnalystPluginTest, BrowseOpenAnswersHeadersOnly) {
    SampleSpec sample = cycleSample(3);
    // One day, one hour, one minute and one second after the start of 1970, which makes each part
    // of the expected date and time distinct from a zero.
    sample.acquisitionTime = 86400 + 3600 + 61;
    // More digits than are shown: the header gives six significant ones, 0.123457.
    sample.dilutionFactor = 0.123456789f;
    intf->callOpenForBrowse(write(specOf(sample)), 1, handler.socket());
    EXPECT_EQ(intf->callGetSampleCount(), 1);
    const raxoeng::HeaderInfo header = intf->callGetHeaderInfo();
    // For keys that must be present: the result of find() is used without comparing it with end().
    auto value = [&](int32_t key) { return header.find(key)->second; };
    EXPECT_EQ(value(0), L"Sample A");
    EXPECT_EQ(value(1), L"ID-1");
    EXPECT_EQ(value(2), L"a comment");
    EXPECT_EQ(value(3), L"1970-01-02 01:01:01");
    EXPECT_EQ(value(4), L"operator");
    EXPECT_EQ(value(5), L"1.4");
    EXPECT_EQ(value(6), L"QSTAR XL System");
    EXPECT_EQ(value(7), L"method.dam");
    std::vector<std::wstring> items;
    // Key 8 is used for several items, each written as name and value with a bar between them, so
    // the whole range is collected and its order is checked.
    for (auto it = header.lower_bound(8); it != header.upper_bound(8); ++it) items.push_back(it->second);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Process Method|process.dam", L"Vial Position|12", L"Rack Code|Rack",
                                                L"Rack Position|2", L"Plate Code|Plate", L"Plate Position|3",
                                                L"Set Number|4", L"Sample Type|1", L"Dilution Factor|0.123457",
                                                L"Weight / Volume|2"}));
    // Each of these needs the scan list, which browsing does not load, so they answer as if the
    // object were not open.
    for (const auto& refused : std::vector<std::function<void()>>{
             [&] { intf->callGetRawSpectrum(1, EventSocketPtr()); }, [&] { intf->callGetExperimentType(); },
             [&] { intf->callGetTICStyle(); }, [&] { intf->callIsCentroided(); }}) {
        const auto failure = appErrorOf(refused);
        EXPECT_EQ(failure.hresult, 0x80040801u);
        EXPECT_EQ(failure.messageId, 0xC8020001u);
    }
    const auto again = appErrorOf([&] { open(specOf(sample)); });
    EXPECT_EQ(again.hresult, 0x80040800u);
    EXPECT_EQ(intf->callGetSampleCount(), 1);  // the refused open left the object as it was
}

// Without configuration information key 5 is missing altogether, not present with an empty text,
// and the instrument name of key 6 comes from the device list instead.
TEST_F(AnalystPluginTest, HeaderWithoutConfigurationTakesTheDeviceModel) {
    SampleSpec sample = cycleSample(3);
    sample.hasConfigInfo = false;
    sample.devices = {{2, 7}, {0, 11}};
    intf->callOpenForBrowse(write(specOf(sample)), 1, EventSocketPtr());
    const raxoeng::HeaderInfo header = intf->callGetHeaderInfo();
    EXPECT_EQ(header.count(5), 0u);
    EXPECT_EQ(header.find(6)->second, L"API 4000");
}

TEST_F(AnalystPluginTest, RefusesBadRequests) {
    WiffSpec spec;
    spec.samples = {cycleSample(3), cycleSample(3)};
    spec.samples[1].sampleName = L"second";
    raxoeng::OpenParams filtered;
    // A filter on centroided data is not supported by this plug-in, and it must say so instead of
    // returning an unfiltered table.
    filtered.flags = raxoeng::OpenParams::kCentroidedSet;
    auto failure = appErrorOf(
        [&] { intf->callOpen(write(spec), 1, filtered, EventSocketPtr(), raxoeng::ProgressPtr()); });
    EXPECT_EQ(failure.hresult, 0x8004081Bu);
    EXPECT_EQ(failure.messageId, 0xC802001Bu);
    // Sample numbers start at 1 and the file has two samples: 0 and -1 are too low and 3 is one
    // past the end.
    for (int32_t number : {0, 3, -1}) {
        failure = appErrorOf([&] { open(spec, number); });
        EXPECT_EQ(failure.hresult, 0x80040804u) << number;
        EXPECT_EQ(failure.messageId, 0xC8020004u);
    }
    // None of the refused opens may leave the object half open.
    failure = appErrorOf([&] { intf->callGetSampleCount(); });
    EXPECT_EQ(failure.hresult, 0x80040801u);
    // The same object still opens after four refusals. The name "second" shows that number 2 picks
    // the second sample.
    open(spec, 2);
    EXPECT_EQ(intf->callGetHeaderInfo().find(0)->second, L"second");
    EXPECT_EQ(intf->callGetSampleCount(), 2);
}

// Each case damages a fresh copy of a valid file in one respect and expects a particular reason.
// The companion scan file is checked early, so cases aimed at a later check switch it off;
// otherwise its message would come first.
TEST_F(AnalystPluginTest, RefusesDamagedFilesWithTheReason) {
    struct Case {
        const char* name;
        // Changes the valid description before the file is written from it.
        std::function<void(WiffSpec&)> damage;
        std::wstring reason;
    };
    const std::vector<Case> cases = {
        {"companion one byte too long", [](WiffSpec& s) { s.scanFileTail = "x"; },
         L"Can't read .scan file (unknown format)"},
        {"no mass spectrometer",
         [](WiffSpec& s) {
             s.scanFile = false;  // with a companion file its check fails first
             s.samples[0].devices = {{4, 1}};
         },
         L"No massspec data"},
        {"file type 7", [](WiffSpec& s) { s.fileType = 7; }, L"Not a wiff file"},
        {"foreign creator", [](WiffSpec& s) { s.creator = L"FMAN MAC"; }, L"Not an Analyst File"},
        {"period without experiments",
         [](WiffSpec& s) {
             s.scanFile = false;
             s.samples[0].periods = {PeriodSpec()};
         },
         L"Unknown error"},
        {"scan counts beyond the index",
         [](WiffSpec& s) {
             s.scanFile = false;
             // One more than the three scans in the index. With a companion file the same damage
             // is reported as an unreadable .scan file, as the next case shows.
             s.samples[0].scanCounts = {4};
         },
         L"Unknown error"},
        {"scan counts beyond the index, with a companion file", [](WiffSpec& s) { s.samples[0].scanCounts = {4}; },
         L"Can't read .scan file (unknown format)"},
        {"negative scan count",
         [](WiffSpec& s) {
             s.scanFile = false;
             // The sum is -2, so a count below zero must be refused and not taken for an empty
             // period.
             s.samples[0].scanCounts = {-5, 3};
         },
         L"Unknown error"},
        {"companion file header of another version", [](WiffSpec& s) { s.scanFilePatches = {{0, le32(1411)}}; },
         L"Can't read .scan file (unknown format)"},
        {"no companion file and no scan stream",
         [](WiffSpec& s) {
             s.scanFile = false;
             // Scan data can be in the companion file or in a stream of the WIFF file itself; here
             // both are absent.
             s.samples[0].omitScanStream = true;
         },
         L"No .scan file found"},
        // A method of MRM transitions: the companion file cannot be measured, but the reason
        // given is the method, whose samples hold no spectra.
        {"MRM method", [](WiffSpec& s) { s.samples[0].periods[0].experiments[0].mrm = true; },
         L"The method method.dam acquires MRM transitions: the sample holds no spectra"},
        {"MRM method, without a companion file",
         [](WiffSpec& s) {
             s.scanFile = false;
             // With no method file name to show, the message falls back to the name Method1.
             s.samples[0].instrumentMethod = L"";
             s.samples[0].periods[0].experiments[0].mrm = true;
         },
         L"The method Method1 acquires MRM transitions: the sample holds no spectra"},
        {"sample block of the wrong number",
         [](WiffSpec& s) {
             s.samples.push_back(s.samples[0]);
             // sample 2's block follows the 20-byte file header and sample 1's block of 24 + 48 bytes
             s.scanFilePatches = {{20 + 24 + 48 + 8, le32(7)}};
         },
         L"Can't read .scan file (unknown format)"},
    };
    for (const Case& c : cases) {
        WiffSpec spec = specOf(cycleSample(3));
        c.damage(spec);
        // A new object for each case, so no case depends on what the one before left behind.
        std::unique_ptr<DataSourceIntf> fresh(factory->createIntf());
        const auto failure = appErrorOf([&] {
            fresh->callOpen(write(spec), 1, raxoeng::OpenParams(), EventSocketPtr(), raxoeng::ProgressPtr());
        });
        EXPECT_EQ(failure.hresult, 0x80040802u) << c.name;
        EXPECT_EQ(failure.messageId, 0xC8020003u) << c.name;
        ASSERT_EQ(failure.arguments.size(), 2u) << c.name;
        EXPECT_EQ(failure.arguments[0], PAL::fromUtf8(path));
        // The first argument is the path and the second the reason. The codes are the same in all
        // cases, so the text alone tells the causes apart.
        EXPECT_EQ(failure.arguments[1], c.reason) << c.name;
        // After the failure the object must count as not open.
        EXPECT_EQ(appErrorOf([&] { fresh->callGetSampleCount(); }).hresult, 0x80040801u) << c.name;
    }
}

TEST_F(AnalystPluginTest, ScanCountsOfMissingPeriodsAddNoScans) {
    SampleSpec sample = cycleSample(6);
    // Six scans are in the index, but the second count of 3 belongs to no period. Its scans are
    // ignored without an error and the table ends after three.
    sample.scanCounts = {3, 3};  // the method has one period only
    const auto table = open(specOf(sample));
    EXPECT_EQ(table->size(), 3u);
}

// The opens succeed in all three samples; the trouble appears only when a spectrum is read, and
// the message then carries the scan id along with the reason.
TEST_F(AnalystPluginTest, SpectraThatCannotBeReadGiveTheReason) {
    SampleSpec sample = cycleSample(6);
    sample.scans[4].kind = 9;
    sample.scans[5].kind = 6;
    // The length is given because the data contain a zero byte, at which a plain string literal
    // would end.
    sample.scans[5].data = std::string("\x85\x00\xFF", 3);  // gaps and zero counts only
    WiffSpec spec;
    SampleSpec noCalibration = cycleSample(3);
    noCalibration.hasCalibration = false;  // A = 0: no grid can be made
    SampleSpec negativeBins = cycleSample(3);
    // Affects experiment 0 only, so in this sample scan 1 fails while scan 2, from experiment 1,
    // can still be read.
    negativeBins.periods[0].experiments[0].binsSummed = -2;
    spec.samples = {sample, noCalibration, negativeBins};
    open(spec);
    struct Case {
        uint32_t scanId;
        std::wstring reason;
    };
    // Ids are one higher than indexes: scans[4] and scans[5] are scans 5 and 6. One has an unknown
    // kind, the other a valid read that finds no points.
    for (const Case& c : std::vector<Case>{{5, L"Unsupported Scan format"}, {6, L"Unsupported Scan format"}}) {
        const auto failure = appErrorOf([&] { intf->callGetRawSpectrum(c.scanId, EventSocketPtr()); });
        EXPECT_EQ(failure.hresult, 0x80040802u) << c.scanId;
        EXPECT_EQ(failure.messageId, 0xC802001Cu);
        EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{std::to_wstring(c.scanId), c.reason}));
    }
    // An object handles one open only, so samples 2 and 3 of the same file each get their own
    // while the first stays open.
    std::unique_ptr<DataSourceIntf> second(factory->createIntf());
    second->callOpen(PAL::fromUtf8(path), 2, raxoeng::OpenParams(), EventSocketPtr(), raxoeng::ProgressPtr());
    auto failure = appErrorOf([&] { second->callGetRawSpectrum(1, EventSocketPtr()); });
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"1", L"Unsupported Scan format"}));
    std::unique_ptr<DataSourceIntf> third(factory->createIntf());
    third->callOpen(PAL::fromUtf8(path), 3, raxoeng::OpenParams(), EventSocketPtr(), raxoeng::ProgressPtr());
    failure = appErrorOf([&] { third->callGetRawSpectrum(1, EventSocketPtr()); });
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"1", L"Unsupported Scan format"}));
    // One unreadable spectrum must not spoil the others of the sample.
    EXPECT_EQ(third->callGetRawSpectrum(2, EventSocketPtr())->points->size(), 5u);
}

TEST_F(AnalystPluginTest, ScanBytesBeyondTheCompanionFileFail) {
    SampleSpec sample = cycleSample(3);
    // The size reaches far beyond the end of the file. Opening still works because the length
    // check goes by the last scan, and that one is intact.
    sample.scans[1].sizeOverride = 100000;  // the last scan still ends the file
    open(specOf(sample));
    EXPECT_EQ(intf->callGetRawSpectrum(1, EventSocketPtr())->points->size(), 5u);
    const auto failure = appErrorOf([&] { intf->callGetRawSpectrum(2, EventSocketPtr()); });
    EXPECT_EQ(failure.hresult, 0x80040802u);
    EXPECT_EQ(failure.messageId, 0xC802001Cu);
    EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{L"2", L"Error reading scan data"}));
    EXPECT_EQ(intf->callGetRawSpectrum(3, EventSocketPtr())->points->size(), 5u);  // later reads still work
}

TEST_F(AnalystPluginTest, FloatScansCarryTheStepMass) {
    SampleSpec sample = cycleSample(3);
    sample.scans[0].kind = 1;
    // Three pairs, out of order and with one mass twice. The expected spectrum is sorted by mass
    // and adds equal masses up: 200 with 1, then 500.5 with 10 + 5 = 15.
    sample.scans[0].data = floatPairs({{500.5f, 10}, {500.5f, 5}, {200, 1}});
    WiffSpec spec = specOf(sample);
    // The scan data are then stored in the WIFF file itself.
    spec.scanFile = false;
    open(spec);
    const auto spectrum = intf->callGetRawSpectrum(1, EventSocketPtr());
    EXPECT_EQ(spectrum->formatCode, 1);
    EXPECT_EQ(spectrum->profileState, 1);
    EXPECT_EQ(spectrum->stepValue, 0.1);
    ASSERT_EQ(spectrum->points->size(), 2u);
    // 500.5 has an exact float value, so widening it to double changes nothing and an exact
    // comparison works.
    EXPECT_EQ((*spectrum->points)[1].mz, 500.5);
    EXPECT_EQ((*spectrum->points)[1].intensity, 15.0);
}

TEST_F(AnalystPluginTest, RunTimePrecursorsAndTheirThreshold) {
    SampleSpec sample;
    // Four experiments and four scans: one cycle, with a survey scan followed by three product
    // scans that take their precursors from the lists below.
    sample.periods = {periodOf({0, 6, 6, 13})};
    for (size_t i = 0; i < 4; ++i) sample.scans.push_back(timeScan(1000.0 * (i + 1), 50));
    sample.scanCounts = {4};
    sample.hasRealTime = true;
    // 29.9 and 29.91 lie on either side of the lowest mass accepted as a precursor: scan 2 ends up
    // without one, scan 3 keeps its mass.
    sample.realTime = {{29.9, 1, 1}, {29.91, 1, 2}, {612.3, 3, 5000000}};
    sample.hasRealTimeEx = true;
    // These entries win over those above: scan 3 gets charge 3 instead of 1, and scan 4 gets 700.5
    // with charge 4 instead of 612.3 with charge 3. The entry with 400.0 reaches no scan.
    sample.realTimeEx = {{29.91, 3, 6}, {400.0, 0, 6}, {700.5, 4, 13}};
    WiffSpec spec = specOf(sample);
    spec.scanFile = false;  // the companion check would load the sample, and warn, once more
    const auto table = open(spec);
    ASSERT_EQ(table->size(), 4u);
    EXPECT_EQ((*table)[1].precursorMz, 0.0);
    EXPECT_EQ((*table)[1].precursorCharge, raxoeng::kUnknownCharge);
    EXPECT_EQ((*table)[2].precursorMz, 29.91);
    EXPECT_EQ((*table)[2].precursorCharge, 3);
    EXPECT_EQ((*table)[3].precursorMz, 700.5);  // class 3 entry; a huge count visits only what exists
    EXPECT_EQ((*table)[3].precursorCharge, 4);
    int32_t level = 0;
    const auto warnings = analyst_test::logArguments(handler, 0x8C020024, &level);
    // The mass that was turned down is reported once, not once for each list or scan.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(warnings[0], (std::vector<std::wstring>{L"2", L"2"}));
}

// The type depends on the kinds of scan in the table, on how many there are and on whether the
// precursors are fixed. One MS scan gives 0 and several give 1; one MS/MS scan gives 2 and several
// give 3.
TEST_F(AnalystPluginTest, ExperimentTypesFollowTheScanKinds) {
    struct Case {
        const char* name;
        std::vector<int16_t> codes;
        double fixedPrecursor;
        size_t scans;
        int32_t expected;
    };
    // The codes {0, 6} appear twice and differ only in the fixed precursor: without it the answer
    // is 5, with 500 it is 6. An empty table and codes of no known kind both give -1.
    const std::vector<Case> cases = {
        {"one MS scan", {0}, 0, 1, 0},
        {"one MS/MS scan", {9}, 0, 1, 2},
        {"information dependent", {0, 6}, 0, 4, 5},
        {"fixed precursors", {0, 6}, 500, 4, 6},
        {"MS only", {0, 5}, 0, 4, 1},
        {"MS/MS only", {9, 10}, 500, 4, 3},
        {"survey, zoom, product", {0, 12, 6}, 0, 3, 4},
        {"no scans", {0}, 0, 0, -1},
        {"unknown codes", {3, 4}, 0, 2, -1},
    };
    for (const Case& c : cases) {
        SampleSpec sample;
        sample.periods = {periodOf(c.codes)};
        // Survey experiments, with code 0, keep no precursor; setting one on them would make the
        // cases differ in more than the product scans.
        for (auto& experiment : sample.periods[0].experiments)
            if (experiment.scanTypeCode != 0) experiment.fixedPrecursor = c.fixedPrecursor;
        for (size_t i = 0; i < c.scans; ++i) sample.scans.push_back(timeScan(1000.0 * (i + 1)));
        // Kept equal to the number of scans, 0 included, so that the file itself is valid in each
        // case.
        sample.scanCounts = {static_cast<int32_t>(c.scans)};
        std::unique_ptr<DataSourceIntf> fresh(factory->createIntf());
        fresh->callOpen(write(specOf(sample)), 1, raxoeng::OpenParams(), EventSocketPtr(), raxoeng::ProgressPtr());
        EXPECT_EQ(fresh->callGetExperimentType(), c.expected) << c.name;
    }
}

// Loads the library directly instead of through the plug-in manager, because the version number
// passed to the export has to be chosen here.
TEST(AnalystExport, OtherVersionsGetNoFactory) {
    const std::string module = std::string(HALVORN_BIN_DIR) + "/libraxo_ds_analyst.so";
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    // dlsym does not check the type, so this cast relies on the export having the declared
    // signature.
    const auto exportFunction = reinterpret_cast<raxoeng::DataSourceIntfFactoryExport>(
        ::dlsym(handle, raxoeng::exportSymbolName("ds_analyst_get_intf_factory").c_str()));
    ASSERT_NE(exportFunction, nullptr);
    PAL::RecordingEventHandler handler;
    // 14 is accepted, while its neighbours 13 and 15 are refused, so neither an older nor a newer
    // interface is taken as compatible.
    EXPECT_NE(exportFunction(14, handler.socket()), nullptr);
    EXPECT_EQ(exportFunction(13, handler.socket()), nullptr);
    EXPECT_EQ(exportFunction(15, EventSocketPtr()), nullptr);
    int32_t level = 0;
    const auto events = analyst_test::logArguments(handler, 0xCC020000, &level);
    // Two refusals but one event: the call with 15 had no socket to report to.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(events[0], (std::vector<std::wstring>{L"AB Analyst"}));
}

TEST_F(AnalystPluginTest, ReportsTheMethodCyclesAndProgressWhileTheTableIsBuilt) {
    SampleSpec sample = cycleSample(6);
    sample.periods[0].experiments[1].fixedPrecursor = 0;
    // Uses the same handler as the open below, so progress and log events can both be read from it
    // afterwards.
    const PAL::SmartPtr<PAL::Progress> progress(new PAL::Progress(1, PAL::Message(0x4C020006), handler.socket(), 1, 1));
    intf->callOpen(write(specOf(sample)), 1, raxoeng::OpenParams(), handler.socket(), progress);
    int32_t level = 0;
    // The sample's method is loaded twice, once to check the companion file and once for the open
    // itself, and it is reported each time.
    EXPECT_EQ(analyst_test::logArguments(handler, 0x4C022AF8, &level).size(), 2u);  // companion check and open
    EXPECT_EQ(level, 4);
    EXPECT_EQ(analyst_test::logArguments(handler, 0x4C020006, &level).size(), 1u);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(analyst_test::logArguments(handler, 0x4C032AFB), (std::vector<std::vector<std::wstring>>{{L"0"}}));
    // One event for each of the three experiments, so these details are logged in only one of the
    // two loads.
    const auto experiments = analyst_test::logArguments(handler, 0x4C032AFA, &level);
    ASSERT_EQ(experiments.size(), 3u);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(experiments[0], (std::vector<std::wstring>{L"0", L"{cl=0;ms=1;po=0}", L"0"}));
    // The second experiment differs from the first in its level, ms=2 instead of ms=1.
    EXPECT_EQ(experiments[1], (std::vector<std::wstring>{L"1", L"{cl=0;ms=2;po=0}", L"0"}));
    const auto ranges = analyst_test::logArguments(handler, 0x4C032B00, &level);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(level, 7);
    EXPECT_EQ(ranges[0], (std::vector<std::wstring>{L"0", L"100", L"1000", L"0.1"}));
    // Six scans in groups of three make the cycles 0 and 1, and each is reported once.
    EXPECT_EQ(analyst_test::logArguments(handler, 0x4C032AFC),
              (std::vector<std::vector<std::wstring>>{{L"0"}, {L"1"}}));
    const auto percents = handler.progressPercents();
    // The number of steps is left open. What counts is that progress starts at 0 and has moved on
    // by the end.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_GT(percents.back(), 0);
}

// Sample 2's scans are found in the companion file only if the block of the empty sample before it
// is measured correctly. Reading the last scan of sample 2 shows that the offset is right.
TEST_F(AnalystPluginTest, SamplesWithoutScansTakeOnlyTheirBlockHeader) {
    SampleSpec empty;
    empty.periods = {periodOf({0})};
    empty.scanCounts = {0};
    WiffSpec spec;
    spec.samples = {empty, cycleSample(3)};
    const auto none = open(spec, 1);
    // A sample without scans is valid: the table is empty, no error is raised, and the experiment
    // type is -1.
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(intf->callGetExperimentType(), -1);
    std::unique_ptr<DataSourceIntf> second(factory->createIntf());
    const auto table =
        second->callOpen(PAL::fromUtf8(path), 2, raxoeng::OpenParams(), EventSocketPtr(), raxoeng::ProgressPtr());
    ASSERT_EQ(table->size(), 3u);
    EXPECT_EQ(second->callGetRawSpectrum(3, EventSocketPtr())->points->size(), 5u);
}

// A file that cannot be opened as a WIFF file at all says why, and the message names it: a
// missing file, the companion scan file given in place of its WIFF file (in any letter case),
// and a file of another kind.
TEST_F(AnalystPluginTest, FilesThatAreNoWiffFileSayWhatTheyAre) {
    // Also creates the companion file next to run.wiff, which is then used under its own name and
    // as the source of the copy.
    write(specOf(cycleSample(3)));
    // No copy.WIFF is ever written, so the WIFF name in the message must be derived from the given
    // name, with its letter case kept.
    const std::string renamed = analyst_test::testFolder() + "/copy.WIFF.SCAN";
    std::ifstream scan(path + ".scan", std::ios::binary);
    // The temporary stream is closed at the end of the statement, so the copy is complete before
    // it is opened below.
    std::ofstream(renamed, std::ios::binary) << scan.rdbuf();
    const std::string text = analyst_test::testFolder() + "/notes.wiff";
    std::ofstream(text, std::ios::binary) << "not a compound file\n";
    const struct {
        std::string path;
        std::wstring reason;
    } cases[] = {
        {analyst_test::testFolder() + "/missing.wiff", L"The file does not exist"},
        {analyst_test::testFolder() + "/no/such/folder/run.wiff", L"The file does not exist"},
        {path + ".scan",
         L"This is the scan file of the WIFF file " + PAL::fromUtf8(path) + L"; open the WIFF file instead"},
        {renamed, L"This is the scan file of the WIFF file " + PAL::fromUtf8(analyst_test::testFolder() + "/copy.WIFF") +
                      L"; open the WIFF file instead"},
        {text, L"Not a wiff file"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<DataSourceIntf> fresh(factory->createIntf());
        const auto failure = appErrorOf([&] {
            fresh->callOpen(PAL::fromUtf8(c.path), 1, raxoeng::OpenParams(), EventSocketPtr(), raxoeng::ProgressPtr());
        });
        EXPECT_EQ(failure.hresult, 0x80040802u) << c.path;
        EXPECT_EQ(failure.messageId, 0xC8020003u) << c.path;
        // Both arguments are compared at once: the path exactly as it was given, then the reason.
        EXPECT_EQ(failure.arguments, (std::vector<std::wstring>{PAL::fromUtf8(c.path), c.reason})) << c.path;
    }
}
