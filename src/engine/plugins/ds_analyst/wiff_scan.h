#pragma once
// The data of one scan: its raw bytes, decoded into float pairs or time bins with counts,
// then turned into an m/z list with a parallel intensity list. The caller discards it once
// the points are copied.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wiff_records.h"

namespace raxoeng {

class WiffScan {
public:
    enum class Data { none, floatData, timeData, unsupported };

    WiffScan(std::vector<uint8_t> bytes, bool bigEndian);

    // Decodes the bytes by data kind: 1 float pairs, 5 bin and count pairs, 6 run-length
    // coded counts (time data when at least one count results), anything else unsupported.
    // A bins-summed value below 1 for run-length data throws WiffError(kUnsupportedScanFormat).
    // The raw bytes are released.
    Data decode(int16_t dataKind, int32_t binsSummed);
    Data data() const { return m_data; }
    size_t decodedCount() const;

    // Run-length decoding of `size` bytes into (bin, count) pairs; `binsSummed` is the step of
    // data that begin with the -1 marker. A step below 1 throws WiffError(kUnsupportedScanFormat).
    static void decodeRunLength(const uint8_t* bytes, size_t size, int32_t binsSummed, std::vector<uint32_t>& bins,
                                std::vector<int32_t>& counts);

    // Puts the time bins on the m/z grid of the calibration (A, t0), the bin width w, the
    // mass range [start, stop] and `binsSummed` bins per point. A calibration or range that
    // gives no grid (A = 0, reversed range, bins outside 0..2^31-1, a grid above 4194304
    // points, bins summed below 1) throws WiffError(kUnsupportedScanFormat).
    void timeToMass(double a, double t0, double w, double start, double stop, int32_t binsSummed);
    // Sorts the float pairs by m/z, drops those whose m/z is not a number and sums the
    // intensities of equal m/z values. Mass ranges of different step masses are
    // AssertFailure "Different stepmass not supported" when the experiment has no full range.
    void prepareFloat(const WiffExperiment& experiment);

    size_t pointCount() const { return m_mz.size(); }
    double mz(size_t i) const { return m_mz[i]; }
    double intensity(size_t i) const { return m_intensity[i]; }

    static constexpr uint32_t kMaxGridPoints = 1u << 22;

private:
    void decodeFloatPairs();
    void decodeBinPairs();
    uint32_t word(size_t offset) const;

    std::vector<uint8_t> m_bytes;
    bool m_bigEndian;
    Data m_data = Data::none;
    std::vector<float> m_floatMz;
    std::vector<float> m_floatIntensity;
    std::vector<uint32_t> m_bins;
    std::vector<int32_t> m_counts;
    std::vector<double> m_mz;
    std::vector<double> m_intensity;
};

}  // namespace raxoeng
