// The raw spectrum file: run-length coded bins in 16-bit and 32-bit words, the calibration of
// each bin, the points that are dropped, and damaged spectra.

#include <gtest/gtest.h>

#include "axima_fixture.h"
#include "kratos_calib_file.h"
#include "kratos_raw_file.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"

using namespace axima_fixture;
using raxoeng::AximaCalibFile;
using raxoeng::AximaRawFile;
using raxoeng::DsPointVector;
using raxoeng::EventSocketPtr;

namespace {

class AximaRawTest : public ::testing::Test {
protected:
    void SetUp() override { base = testFolder() + "/run"; }

    DsPointVector read(const std::string& raw, uint32_t offset, uint32_t points, bool wide,
                       const CalibSpec& calib = CalibSpec()) {
        writeFile(base + ".raw", raw);
        writeFile(base + ".cal", calibRecordBytes(calib));
        const AximaCalibFile cal(PAL::fromUtf8(base), EventSocketPtr(), L"A1", 1);
        AximaRawFile file(PAL::fromUtf8(base), EventSocketPtr());
        DsPointVector result;
        file.readSpectrum(offset, points, wide, result, cal, false, EventSocketPtr());
        return result;
    }

    std::string base;
};

std::vector<double> intensities(const DsPointVector& points) {
    std::vector<double> values;
    for (const auto& p : points) values.push_back(p.intensity);
    return values;
}

std::vector<double> masses(const DsPointVector& points) {
    std::vector<double> values;
    for (const auto& p : points) values.push_back(p.mz);
    return values;
}

}  // namespace

TEST_F(AximaRawTest, NarrowBlocksGiveDataBinsAndEmptyBins) {
    const std::string raw("\x80\x03\x00\x0A\x00\x0B\x00\x0C\x00\x02", 10);
    const DsPointVector points = read(raw, 0, 5, false);
    EXPECT_EQ(intensities(points), (std::vector<double>{10, 11, 12, 0, 0}));
    EXPECT_EQ(masses(points), (std::vector<double>{100, 101, 102, 103, 104}));
}

TEST_F(AximaRawTest, WideBlocksAreLittleEndianAndUnsigned) {
    const std::string raw = std::string(6, 'x') + zeroBlock(2, true) + dataBlock({7, 0xFFFFFFF0u}, true);
    const DsPointVector points = read(raw, 6, 4, true);
    EXPECT_EQ(intensities(points), (std::vector<double>{0, 0, 7, 4294967280.0}));
}

TEST_F(AximaRawTest, TheLastBlockMayRunPastThePointCount) {
    const DsPointVector points = read(dataBlock({1, 2}) + dataBlock({3, 4, 5}) + dataBlock({6}), 0, 3, false);
    EXPECT_EQ(intensities(points), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(AximaRawTest, MassesAtOrBelowOneOrNotRisingAreDropped) {
    CalibSpec falling;
    falling.coefficients = {-1, 4, 0};  // 4t - t^2: 0, 3, 4, 3, 0, -5
    EXPECT_EQ(masses(read(dataBlock({1, 2, 3, 4, 5, 6}), 0, 6, false, falling)), (std::vector<double>{3, 4}));
    CalibSpec low;
    low.coefficients = {0, 1, 0};  // mass = t: bins 0 and 1 give nothing
    EXPECT_EQ(intensities(read(dataBlock({1, 2, 3}), 0, 3, false, low)), (std::vector<double>{3}));
}

// Bins that a calibration maps to no finite mass give no points: a two-point calibration whose
// divisor is zero (a missing coefficient), and a linear one that overflows.
TEST_F(AximaRawTest, BinsWithoutAFiniteMassAreDropped) {
    CalibSpec noDivisor;
    noDivisor.method = 7;
    noDivisor.coefficients = {0, 1};  // sqrt((t - 1) / 0): NaN at bin 1, infinite elsewhere
    EXPECT_TRUE(read(dataBlock({1, 2, 3}), 0, 3, false, noDivisor).empty());
    CalibSpec overflowing;
    overflowing.coefficients = {0, 1e308, 0};  // 1e308 t: 0, 1e308, then infinite
    EXPECT_EQ(masses(read(dataBlock({1, 2, 3}), 0, 3, false, overflowing)), (std::vector<double>{1e308}));
}

TEST_F(AximaRawTest, DamagedSpectraFailWithTheReadersErrors) {
    try {
        read(dataBlock({1}), 5, 1, false);
        FAIL() << "read beyond the file";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message(), L"Failed to seek to location in raw file");
    }
    try {
        read(std::string("\xFF\xFF", 2), 0, 3, false);  // 32767 values announced, none there
        FAIL() << "read a cut block";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message().substr(0, 26), L"Unexpected end of file in ");
    }
    struct Case {
        std::string raw;
        uint32_t points;
        bool wide;
    };
    for (const Case& c : {Case{zeroBlock(2), 0xFFFFFFFFu, false},
                          Case{zeroBlock(0x7FFFFFFFu, true), 1, true}}) {
        try {
            read(c.raw, 0, c.points, c.wide);
            ADD_FAILURE() << "read an absurd spectrum";
        } catch (const PAL::AppError& e) {
            EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040870u);
        }
    }
    try {
        read(zeroBlock(0) + zeroBlock(0), 0, 4, false);  // blocks of no bins until the end
        FAIL() << "read empty blocks forever";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message().substr(0, 26), L"Unexpected end of file in ");
    }
}

// Zero blocks are bounded by the bins an instrument can acquire: the four bytes of one zero
// block of 2^24 bins are refused with the reader's own error before a point is computed, and
// a spectrum of exactly the most bins still reads.
TEST_F(AximaRawTest, ZeroBlocksBeyondTheBinsAnInstrumentAcquiresAreRefused) {
    struct Case {
        std::string raw;
        uint32_t points;
    };
    for (const Case& c : {Case{zeroBlock(1u << 24, true), 1}, Case{zeroBlock(AximaRawFile::kMaxBins + 1, true), 1},
                          Case{zeroBlock(AximaRawFile::kMaxBins - 1, true) + zeroBlock(2, true), AximaRawFile::kMaxBins}}) {
        try {
            read(c.raw, 0, c.points, true);
            ADD_FAILURE() << "read a spectrum of more than " << AximaRawFile::kMaxBins << " bins";
        } catch (const PAL::AppError& e) {
            EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040870u);
        }
    }
    EXPECT_EQ(AximaRawFile::kMaxBins, 1u << 22);
    EXPECT_EQ(read(zeroBlock(AximaRawFile::kMaxBins, true), 0, 1, true).size(), std::size_t{AximaRawFile::kMaxBins});
}
