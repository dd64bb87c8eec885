// Decoding of scan data: run-length coding, the time-to-m/z grid, float preparation and the
// calibration of each scan.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pal/assert_failure.h"
#include "wiff_codes.h"
#include "wiff_error.h"
#include "wiff_records.h"
#include "wiff_scan.h"

using raxoeng::WiffError;
using raxoeng::WiffScan;

namespace {

// Takes int so that values such as 0xFF can be listed without a narrowing error. The cast keeps
// only the low eight bits, so values should stay within 0 to 255.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Two parallel lists: counts[i] belongs to bins[i], and bins without counts have no entry.
struct Decoded {
    std::vector<uint32_t> bins;
    std::vector<int32_t> counts;
};

Decoded runLength(const std::vector<uint8_t>& bytes, int32_t binsSummed) {
    Decoded d;
    WiffScan::decodeRunLength(bytes.data(), bytes.size(), binsSummed, d.bins, d.counts);
    return d;
}

// Returns 0 when nothing is thrown, so it can only be compared with codes other than 0. Exceptions
// of other types pass through and fail the test.
int32_t wiffErrorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const WiffError& e) {
        return e.code();
    }
    return 0;
}

// Writes each value with its lowest byte first, whatever the host order, so 0x1234 becomes 34 12
// 00 00. Scans built from it are therefore created with the big-endian flag off.
std::vector<uint8_t> words(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return bytes;
}

// Copies the bit pattern, since a cast to uint32_t would convert the value and reading through a
// cast pointer would be undefined behaviour.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace

TEST(WiffRunLength, DecodesTheTableOfCases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t binsSummed;
        std::vector<uint32_t> bins;
        std::vector<int32_t> counts;
    };
    // In the first case four FF bytes announce a header and the start bin is 16. Count 5 lands
    // there and the position moves by the step 2 to 18; 0x83 skips three steps to 24, where 0x7C
    // takes the next byte, 200, as the count. Without a header, bins start at 1 and advance by 1,
    // even with bins summed 2. In the repeat case the last 0x7F yields 2, not 5, because the gap
    // byte 0x82 also sets the value to be repeated.
    const std::vector<Case> cases = {
        {"header with start bin and step", bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0, 0x05, 0x83, 0x7C, 0xC8, 0xFF}),
         2, {16, 24}, {5, 200}},
        {"no header, zero count advances", bytesOf({0x03, 0x00, 0x02, 0xFF}), 2, {1, 3}, {3, 2}},
        {"two-byte and four-byte values", bytesOf({0x7D, 0x34, 0x12, 0x7E, 0x01, 0x00, 0x01, 0x00}), 1, {1, 2},
         {0x1234, 0x10001}},
        {"127 repeats the previous value", bytesOf({0x05, 0x7F, 0x82, 0x7F}), 1, {1, 2, 5}, {5, 5, 2}},
        {"extension past the end stops", bytesOf({0x04, 0x7E, 0x01, 0x02}), 1, {1}, {4}},
        {"empty data", {}, 1, {}, {}},
    };
    for (const Case& c : cases) {
        const Decoded d = runLength(c.bytes, c.binsSummed);
        EXPECT_EQ(d.bins, c.bins) << c.name;
        EXPECT_EQ(d.counts, c.counts) << c.name;
    }
}

TEST(WiffRunLength, RefusesBinsSummedBelowOneForHeaderData) {
    // The header is what makes bins summed matter, as the step between bins. A step of 0 would
    // pile all counts on bin 16, and a negative one would run backwards.
    const auto bytes = bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0, 0x05, 0xFF});
    for (int32_t binsSummed : {0, -1, -32768})
        EXPECT_EQ(wiffErrorCode([&] { runLength(bytes, binsSummed); }), raxoeng::wiff::kUnsupportedScanFormat)
            << binsSummed;
}

TEST(WiffRunLength, DataOfOnlyGapsAndZerosIsUnsupported) {
    // A gap, two zero counts and the end mark leave no bin at all. decode reports this through its
    // return value and does not throw.
    WiffScan scan(bytesOf({0x85, 0x00, 0x00, 0xFF}), false);
    EXPECT_EQ(scan.decode(6, 1), WiffScan::Data::unsupported);
}

TEST(WiffTimeToMass, PutsCountsOnTheCalibratedGrid) {
    WiffScan scan(words({81, 7, 83, 9, 90, 1, 79, 2}), false);
    ASSERT_EQ(scan.decode(5, 1), WiffScan::Data::timeData);
    // A bin becomes m/z as (a * (w * bin - t0)) squared. Solved for the bin, mass 100 gives 80.8
    // and mass 110 about 84.7, both rounded down, so the grid runs from 80 to 84 and its first
    // point, 98.01, lies below the start mass. The pairs at bins 79 and 90 fall outside and are
    // dropped.
    scan.timeToMass(0.2, 0.5, 0.625, 100.0, 110.0, 1);
    ASSERT_EQ(scan.pointCount(), 5u);  // bins 80 to 84
    EXPECT_NEAR(scan.mz(0), 98.01, 1e-9);
    const double root = 0.2 * (0.625 * 84 - 0.5);
    EXPECT_DOUBLE_EQ(scan.mz(4), root * root);
    const std::vector<double> expected{0, 7, 0, 9, 0};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(scan.intensity(i), expected[i]) << i;
}

TEST(WiffTimeToMass, SummedBinsShareOnePointAndCountsAreSigned) {
    // Bins 80 and 81 both fall on point 0, as (81 - 80) / 2 is 0 in whole numbers, and bin 84
    // falls on point 2. The word 0xFFFFFFFF is read as the signed count -1.
    WiffScan scan(words({80, 3, 81, 0xFFFFFFFF, 84, 5}), false);
    scan.decode(5, 2);
    scan.timeToMass(0.2, 0.5, 0.625, 100.0, 110.0, 2);
    ASSERT_EQ(scan.pointCount(), 3u);  // (84 - 80) / 2 + 1
    EXPECT_EQ(scan.intensity(0), -1.0);  // a later pair of the same point replaces the earlier
    EXPECT_EQ(scan.intensity(2), 5.0);
}

TEST(WiffTimeToMass, RefusesCalibrationsThatGiveNoGrid) {
    struct Case {
        const char* name;
        double a, t0, w, start, stop;
        int32_t binsSummed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values have to be refused before a bin is converted to an integer, as converting a
    // double that is out of range or not a number is undefined in C++. The large grid would run
    // from bin 100000 to 10000000, which fits 32 bits, so it is refused for its size. A stop that
    // is not a number makes each ordered comparison false, so a plain "stop below start" test
    // would let it through.
    const std::vector<Case> cases = {
        {"A is 0", 0.0, 0.5, 0.625, 100, 110, 1},
        {"stop below start", 0.2, 0.5, 0.625, 110, 100, 1},
        {"bins summed 0", 0.2, 0.5, 0.625, 100, 110, 0},
        {"bins summed negative", 0.2, 0.5, 0.625, 100, 110, -4},
        {"bin width 0", 0.2, 0.5, 0.0, 100, 110, 1},
        {"tiny A gives bins beyond 32 bits", 1e-12, 0.5, 0.625, 100, 110, 1},
        {"grid of millions of points", 0.01, 0.0, 0.001, 1, 1e4, 1},
        {"stop not a number", 0.2, 0.5, 0.625, 100, nan, 1},
    };
    for (const Case& c : cases) {
        WiffScan scan(words({81, 7}), false);
        // Kept outside the checked call, so that an exception from decoding fails the test and is
        // not taken for a refused calibration.
        scan.decode(5, 1);
        EXPECT_EQ(wiffErrorCode([&] { scan.timeToMass(c.a, c.t0, c.w, c.start, c.stop, c.binsSummed); }),
                  raxoeng::wiff::kUnsupportedScanFormat)
            << c.name;
    }
}

TEST(WiffFloatData, SortsSumsEqualMzAndDropsNotANumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The words are pairs of m/z and intensity. The two pairs at 500.5 add up to 10 + 5 = 15,
    // unlike time data, where a later pair replaces the earlier one. An m/z that is not a number
    // has no place in a sorted order, so its pair is left out together with its intensity.
    WiffScan scan(words({floatBits(500.5f), floatBits(10), floatBits(nan), floatBits(3), floatBits(500.5f),
                         floatBits(5), floatBits(200), floatBits(1)}),
                  false);
    ASSERT_EQ(scan.decode(1, 1), WiffScan::Data::floatData);
    raxoeng::WiffExperiment experiment;
    experiment.massRanges.push_back({100, 1000, 0.1});
    scan.prepareFloat(experiment);
    ASSERT_EQ(scan.pointCount(), 2u);
    EXPECT_EQ(scan.mz(0), 200.0);
    EXPECT_EQ(scan.intensity(0), 1.0);
    EXPECT_EQ(scan.mz(1), 500.5);
    EXPECT_EQ(scan.intensity(1), 15.0);
}

TEST(WiffFloatData, BigEndianWordsAreReversed) {
    std::vector<uint8_t> bytes = words({floatBits(300.25f), floatBits(8)});
    // Swaps each four-byte word on its own, so the order of m/z and intensity stays the same and
    // only the bytes within them change.
    for (size_t i = 0; i < bytes.size(); i += 4) std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
    WiffScan scan(bytes, true);
    scan.decode(1, 1);
    raxoeng::WiffExperiment experiment;
    experiment.massRanges.push_back({100, 1000, 0.1});
    scan.prepareFloat(experiment);
    ASSERT_EQ(scan.pointCount(), 1u);
    EXPECT_EQ(scan.mz(0), 300.25);
    EXPECT_EQ(scan.intensity(0), 8.0);
}

TEST(WiffFloatData, DifferentStepMassesWithoutAFullRangeAreRefused) {
    WiffScan scan(words({floatBits(300), floatBits(8)}), false);
    scan.decode(1, 1);
    raxoeng::WiffExperiment experiment;  // no header: start and stop mass are -1
    experiment.massRanges = {{100, 200, 0.1}, {200, 300, 0.2}};
    // This failure is a PAL::AssertFailure and not a WiffError, so wiffErrorCode cannot be used
    // here. The text is compared too, to tell it from other failed assertions.
    try {
        scan.prepareFloat(experiment);
        FAIL() << "no failure";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message(), L"Different stepmass not supported");
    }
}

TEST(WiffCalibration, ChoosesDefaultsEntriesOrTheLastEntry) {
    raxoeng::WiffTofCalibration calibration;
    calibration.a = 1.0;
    calibration.t0 = 2.0;
    // Each entry holds a, t0 and an ignore flag, and the scan number is a zero-based index into
    // the list.
    calibration.entries = {{10, 11, 0}, {20, 21, 0}, {30, 31, 0}, {40, 41, 1}};
    EXPECT_EQ(calibration.forScan(1).a, 20.0);
    EXPECT_EQ(calibration.forScan(3).a, 1.0);  // ignore flag: the defaults
    EXPECT_EQ(calibration.forScan(3).t0, 2.0);
    EXPECT_EQ(calibration.forScan(7).a, 40.0);  // beyond the list: the last entry whatever its flag
    // The single flag outranks the list: scan 1 had its own entry with 20 above and now gets the
    // default.
    calibration.single = 1;
    EXPECT_EQ(calibration.forScan(1).a, 1.0);
    // Reset first, so that the empty list alone leads to the defaults. The rule of the last entry
    // must not apply here, as there is no last entry to read.
    calibration.single = 0;
    calibration.entries.clear();
    EXPECT_EQ(calibration.forScan(0).t0, 2.0);
}
