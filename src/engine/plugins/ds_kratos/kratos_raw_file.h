#pragma once
// AximaRawFile: the raw spectrum file (base path + ".raw"), read one spectrum at a time from
// the offset that the sample's statistics record gives. A spectrum is a sequence of blocks,
// each led by a count word (u32 least significant byte first with wide data, else u16 most
// significant byte first): with its top bit set, n intensity values of the same width follow,
// one per flight-time bin; with it clear, n bins of intensity zero follow with no data.
// Every bin is converted to m/z by the calibration; a point is kept only when its m/z is finite,
// above 1 and above the last kept m/z.
//
// Failures: an offset beyond the file's end is AssertFailure "Failed to seek to location in
// raw file"; a block whose values do not fit the file is the end-of-file failure of AximaFile;
// a spectrum of more than kMaxBins bins (in its statistics or through its blocks) is AppError
// 0x80040870 (damaged file): no instrument acquires that many bins for one spectrum, and a
// count word of a few bytes must not make the reader compute and hold millions of points.

#include <cstdint>
#include <string>

#include "ds/ds_spectrum.h"
#include "kratos_binary_file.h"

namespace raxoeng {

class AximaCalibFile;

class AximaRawFile : public AximaFile {
public:
    // Far above the flight-time bins a digitizer of these instruments records for one
    // spectrum (the same ceiling as the T2D reader's points).
    static constexpr uint32_t kMaxBins = 1u << 22;

    AximaRawFile(const std::wstring& basePath, const EventSocketPtr& events,
                 const std::shared_ptr<AximaCopies>& copies = nullptr);

    // Appends the decoded points of one spectrum; the caller reserved room for the point count
    // (at most kMaxBins).
    void readSpectrum(uint32_t offset, uint32_t pointCount, bool wideData, DsPointVector& points,
                      const AximaCalibFile& calibration, bool fragment, const EventSocketPtr& events);
};

}  // namespace raxoeng
