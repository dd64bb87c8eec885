/*
 * Turns one stored spectrum into m/z and intensity points. readSpectrum opens the file, moves to
 * the caller's offset and walks the count words until the bins they cover reach the requested
 * count. Each bin, stored or empty, goes through one lambda that converts its index with the
 * calibration and filters the result, so both kinds of block obey the same rules.
 */
#include "kratos_raw_file.h"

#include <cmath>

#include "axima_error.h"
#include "kratos_calib_file.h"
#include "pal/assert_failure.h"

namespace raxoeng {
namespace {

const char* const kSource = "kratos_raw_file";

}  // namespace

AximaRawFile::AximaRawFile(const std::wstring& basePath, const EventSocketPtr&,
                           const std::shared_ptr<AximaCopies>& copies)
    : AximaFile(basePath + L".raw", copies) {}

void AximaRawFile::readSpectrum(uint32_t offset, uint32_t pointCount, bool wideData, DsPointVector& points,
                                const AximaCalibFile& calibration, bool fragment, const EventSocketPtr& events) {
    if (pointCount > kMaxBins)
        throwAximaDamaged(path(), L"spectrum of " + std::to_wstring(pointCount) + L" bins", 40, kSource);
    open(events);
    if (!seekTo(offset)) throw PAL::AssertFailure(L"Failed to seek to location in raw file", 48, kSource);
    setLittleEndian(wideData);
    // A 16-bit word 0x8003 has the top bit set and n = 3, so three values follow; 0x0005 stands
    // for five empty bins.
    const uint32_t topBit = wideData ? 0x80000000u : 0x8000u;
    const uint64_t width = wideData ? 4 : 2;

    uint64_t bin = 0;
    double lastMz = -100;
    auto addBin = [&](double intensity) {
        const double mz = calibration.timeToMass(static_cast<uint32_t>(bin), fragment);
        // A calibration that divides by zero or overflows maps a bin to an infinite mass,
        // which is no more a real mass than the square root of a negative value: dropped.
        if (mz > 1 && mz > lastMz && std::isfinite(mz)) {
            points.push_back(DsPoint{mz, intensity});
            lastMz = mz;
        }
        // Counted even when the point was dropped, because the index is the flight time given to
        // the calibration.
        ++bin;
    };
    while (bin < pointCount) {
        const uint32_t word = wideData ? readU32() : readU16();
        const bool hasData = (word & topBit) != 0;
        const uint32_t n = word & (topBit - 1);
        // The loop tests pointCount only between blocks, so the last block may run past it; this
        // check bounds the total.
        if (bin + n > kMaxBins)
            throwAximaDamaged(path(), L"spectrum of more than " + std::to_wstring(kMaxBins) + L" bins", 60, kSource);
        if (!hasData) {
            for (uint32_t i = 0; i < n; ++i) addBin(0.0);
            continue;
        }
        requireRemaining(n * width);
        for (uint32_t i = 0; i < n; ++i) addBin(static_cast<double>(wideData ? readU32() : readU16()));
    }
    close();
}

}  // namespace raxoeng
