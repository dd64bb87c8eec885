// The WIFF file structure: file checks, the sample list, byte orders, the method records
// and the instrument model names.

#include <gtest/gtest.h>

#include "analyst_test_support.h"
#include "wiff_codes.h"
#include "wiff_error.h"
#include "instrument_model_name.h"
#include "wiff_file.h"
#include "wiff_fixture.h"

using namespace wiff_fixture;
using raxoeng::WiffFile;
using raxoeng::WiffSample;

namespace {

// One time scan at retention time 1000 in a single period. The scan count is kept equal to the
// number of scans, so a test that replaces the scans sets the count as well.
SampleSpec oneScanSample() {
    SampleSpec sample;
    sample.periods = {periodOf({0})};
    sample.scans = {timeScan(1000)};
    sample.scanCounts = {1};
    return sample;
}

// GoogleTest builds a new fixture object for each test, so neither the opened file nor the
// recorded events carry over. Tests that need a second file in the same body create their own
// WiffFile.
class WiffFileTest : public ::testing::Test {
protected:
    void SetUp() override { path = analyst_test::testFolder() + "/data.wiff"; }

    // The file must be written before it is opened. The result of open is handed back unjudged, so
    // each test decides whether to stop on it.
    int32_t openFile(const WiffSpec& spec) {
        writeWiff(spec, path);
        return file.open(PAL::fromUtf8(path), handler.socket());
    }

    // Sample numbers start at 1. The returned pointer and the code are separate answers, because a
    // number outside the list gives null together with kOk. Pass result when the code matters too.
    std::unique_ptr<WiffSample> loadSample(int32_t number, bool browse = false, int32_t* result = nullptr) {
        std::unique_ptr<WiffSample> sample;
        const int32_t code = file.createSample(number, browse, handler.socket(), sample);
        if (result != nullptr) *result = code;
        return sample;
    }

    std::string path;
    WiffFile file;
    PAL::RecordingEventHandler handler;
};

}  // namespace

TEST_F(WiffFileTest, RefusesOtherFileTypesAndTheForeignCreator) {
    struct Case {
        uint32_t fileType;
        std::wstring creator;
        int32_t expected;
    };
    // The file type is judged before the creator: type 7 with "FMAN MAC" is reported as not a WIFF
    // file, not as a foreign creator. The creator is compared in full, since one trailing space is
    // enough to make it acceptable.
    const std::vector<Case> cases = {
        {7, L"Analyst", raxoeng::wiff::kNotWiffFile},
        {7, L"FMAN MAC", raxoeng::wiff::kNotWiffFile},
        {8, L"FMAN MAC", raxoeng::wiff::kNotAnalystFile},
        {8, L"FMAN MAC ", raxoeng::wiff::kOk},
        {8, L"Analyst", raxoeng::wiff::kOk},
    };
    for (const Case& c : cases) {
        WiffSpec spec;
        spec.fileType = c.fileType;
        spec.creator = c.creator;
        spec.samples = {oneScanSample()};
        // Declared inside the loop so that the reader of the previous case is destroyed before the
        // same path is written again.
        WiffFile fresh;
        writeWiff(spec, path);
        EXPECT_EQ(fresh.open(PAL::fromUtf8(path), raxoeng::EventSocketPtr()), c.expected) << c.fileType;
    }
}

TEST_F(WiffFileTest, SampleFlagsSelectTheSamples) {
    WiffSpec spec;
    spec.samples = {oneScanSample(), oneScanSample(), oneScanSample()};
    spec.samples[0].flags = 0x04;
    spec.samples[1].flags = 0x01;
    spec.samples[2].flags = 0x08;
    spec.samples[0].sampleName = L"first";
    spec.samples[2].sampleName = L"third";
    ASSERT_EQ(openFile(spec), raxoeng::wiff::kOk);
    // Flags 0x04 and 0x08 keep a sample and 0x01 hides it. The remaining samples are numbered
    // without gaps, so number 2 is the third stored sample and the hidden one uses up no number.
    EXPECT_EQ(file.sampleCount(), 2);
    EXPECT_EQ(loadSample(1)->description().sampleName, L"first");
    EXPECT_EQ(loadSample(2)->description().sampleName, L"third");  // stored as "Sample2"
    int32_t result = -1;
    // Numbers just below and just above the list give no sample. For 0 the code is still kOk, so
    // callers have to test the pointer before using it.
    EXPECT_EQ(loadSample(0, false, &result), nullptr);
    EXPECT_EQ(result, raxoeng::wiff::kOk);
    EXPECT_EQ(loadSample(3, false, &result), nullptr);
}

TEST_F(WiffFileTest, BigEndianStreamsReadTheSameValues) {
    for (bool bigEndian : {false, true}) {
        for (bool shortHeader : {false, true}) {
            WiffSpec spec;
            spec.bigEndian = bigEndian;
            spec.shortHeader = shortHeader;
            spec.scanFile = false;  // the scans come from the big-endian "Scan" stream too
            // Both texts hold a character outside ASCII whose two bytes differ. U+2211 read in the
            // wrong order would become U+1122, so a missed byte swap shows up in the comparison.
            spec.operatorName = L"\u00e9ric";
            spec.samples = {oneScanSample()};
            spec.samples[0].sampleName = L"Probe \u2211";
            spec.samples[0].dilutionFactor = 0.25f;
            spec.samples[0].setNumber = -3;
            WiffFile fresh;
            writeWiff(spec, path);
            ASSERT_EQ(fresh.open(PAL::fromUtf8(path), raxoeng::EventSocketPtr()), raxoeng::wiff::kOk);
            EXPECT_EQ(fresh.fileRecord().operatorName, L"\u00e9ric");
            std::unique_ptr<WiffSample> sample;
            ASSERT_EQ(fresh.createSample(1, false, raxoeng::EventSocketPtr(), sample), raxoeng::wiff::kOk);
            EXPECT_EQ(sample->description().sampleName, L"Probe \u2211") << bigEndian << shortHeader;
            EXPECT_EQ(sample->description().dilutionFactor, 0.25f);
            EXPECT_EQ(sample->description().setNumber, -3);
            // The scan index is filled when the sample is created, so the retention time can be
            // checked before a scan is read.
            EXPECT_EQ(sample->scanIndex().at(0).retentionTime, 1000.0);
            raxoeng::DsSpectrum spectrum;
            const auto scan = sample->getScan(0, raxoeng::EventSocketPtr(), spectrum);
            ASSERT_EQ(scan->pointCount(), 5u);
            EXPECT_EQ(scan->intensity(1), 7.0) << bigEndian << shortHeader;
        }
    }
}

TEST_F(WiffFileTest, TextByteCountsOddAndNegative) {
    WiffSpec spec;
    spec.samples = {oneScanSample()};
    // A creator of byte count 3 holds one code unit; the file record then goes on.
    spec.rawFileRecord = StreamBytes(false, true)
                             .u32(0).u32(0).u32(0).u32(0)
                             .u16(3).raw(std::string("A\0B", 3))
                             .text(L"").text(L"").u32(8).text(L"op").text(L"").text(L"").u32(0)
                             .bytes();
    ASSERT_EQ(openFile(spec), raxoeng::wiff::kOk);
    // The bytes are 'A', 0 and 'B'. The first two make the code unit "A" and the odd third byte is
    // dropped from the text, but it must still be consumed, or each later field would be read one
    // byte off. The operator name after it proves the position.
    EXPECT_EQ(file.fileRecord().creator, L"A");
    EXPECT_EQ(file.fileRecord().operatorName, L"op");

    // The zeros after the count leave data to go on with, so a reader that took -2 for an empty
    // text would reach the FAIL below instead of stopping at the end of the stream.
    spec.rawFileRecord = StreamBytes(false, true).u32(0).u32(0).u32(0).u32(0).i16(-2).zeros(64).bytes();
    WiffFile fresh;
    writeWiff(spec, path);
    // Damage inside a record is reported by throwing WiffError, while a refused file type or
    // creator comes back as a return code. Callers of open have to handle both.
    try {
        fresh.open(PAL::fromUtf8(path), raxoeng::EventSocketPtr());
        FAIL() << "a negative byte count was read";
    } catch (const raxoeng::WiffError& e) {
        EXPECT_EQ(e.code(), raxoeng::wiff::kResultFail);
    }
}

TEST_F(WiffFileTest, MethodRecordsAndRangeRules) {
    WiffSpec spec;
    SampleSpec sample = oneScanSample();
    ExperimentSpec survey;
    survey.version = 2;
    survey.v2Start = 300;
    survey.v2Stop = 300;  // stop equal to start: not a valid range
    survey.hasHeaderEx = false;
    ExperimentSpec product;
    product.version = 1;
    product.scanTypeCode = 9;
    product.fixedPrecursor = 500;
    product.ranges = {{500, 200, 200}, {50, 60, 0.5, false}};
    product.hasHeaderEx = true;
    product.binsSummed = 0;
    sample.periods = {PeriodSpec{{survey, product}}};
    sample.scanCounts = {2};
    sample.scans = {timeScan(1), timeScan(2)};
    spec.samples = {sample};
    ASSERT_EQ(openFile(spec), raxoeng::wiff::kOk);
    // Drops the events recorded while opening, so that the message count below covers only the
    // loading of the sample.
    handler.clear();
    const auto loaded = loadSample(1);
    ASSERT_NE(loaded, nullptr);
    const auto& first = loaded->experiment(0, 0);
    // With no valid range and no extended header there is nothing to take the masses from, and -1
    // marks them as unset. Periods and experiments count from 0, unlike sample numbers.
    EXPECT_EQ(first.startMass(), -1.0);
    EXPECT_EQ(first.stopMass(), -1.0);
    int32_t level = 0;
    const auto ranges = analyst_test::logArguments(handler, 0x4C032B05, &level);
    // One message only, from the first experiment. The second also has a range with equal ends,
    // 200 to 200, but that one is kept and not logged as invalid.
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(ranges[0], (std::vector<std::wstring>{L"0", L"300", L"300", L"Invalid Range"}));
    const auto& second = loaded->experiment(0, 1);
    ASSERT_EQ(second.massRanges.size(), 1u);  // the range without a stream is left out
    EXPECT_EQ(second.massRanges[0].start, 200.0);
    EXPECT_EQ(second.massRanges[0].stop, 200.0);
    EXPECT_EQ(second.massRanges[0].step, 0.0);
    // A stored 0 is raised to 1 here, because the scan decoding refuses bins summed below 1.
    EXPECT_EQ(second.binsSummed(), 1);
    EXPECT_EQ(second.startMass(), 100.0);  // from the extended header
}

TEST_F(WiffFileTest, ForeignInstrumentModelsAndMissingDevices) {
    WiffSpec spec;
    spec.scanFile = false;  // a companion check would load the sample first
    spec.samples = {oneScanSample()};
    spec.samples[0].modelCode = 10500;
    ASSERT_EQ(openFile(spec), raxoeng::wiff::kOk);
    int32_t result = 0;
    // Opening succeeded, so the instrument model is judged only when a sample is created. The
    // sample itself is not needed, just the code.
    loadSample(1, true, &result);
    EXPECT_EQ(result, raxoeng::wiff::kNotAnalystFile);

    // A model code that is accepted, so that this time the device list decides the result.
    spec.samples[0].modelCode = 2004;
    spec.samples[0].devices = {{3, 1}, {5, 2}};
    WiffFile fresh;
    writeWiff(spec, path);
    fresh.open(PAL::fromUtf8(path), raxoeng::EventSocketPtr());
    std::unique_ptr<WiffSample> sample;
    EXPECT_EQ(fresh.createSample(1, true, raxoeng::EventSocketPtr(), sample), raxoeng::wiff::kNoMassSpecData);
}

TEST(InstrumentModelName, MapsCodesToNames) {
    // Codes without a name, such as 17 and 42, come back as their decimal digits, while 0 and
    // negative codes give an empty text. The names are compared exactly, odd spellings included.
    const std::vector<std::pair<int64_t, std::wstring>> cases = {
        {1, L"API 100"}, {10, L"API 3000"}, {14, L"4000 Q TRAP"}, {16, L"TriassicQTrap__"},
        {1001, L"ELAN 6000"}, {2001, L"QStar"}, {2005, L"QSTAR Elite System"}, {42, L"42"},
        {17, L"17"}, {0, L""}, {-5, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(raxoeng::instrumentModelName(c.first), c.second) << c.first;
}
