/*
 * Decodes the raw bytes of one scan and turns them into parallel lists of m/z and intensity.
 * Decoding comes first and sets the kind of data, which decides the second step: time bins are
 * laid on a calibrated mass grid, and float pairs are sorted and merged. Calling the step for the
 * other kind is an assertion failure. Each stage frees the buffers it has used up, so both steps
 * work once per object.
 */
#include "wiff_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pal/assert_failure.h"
#include "wiff_codes.h"
#include "wiff_error.h"

namespace raxoeng {
namespace {

const char* const kSource = "WiffReader";
constexpr uint8_t kEndToken = 0xFF;
constexpr uint8_t kGapBit = 0x80;
constexpr uint8_t kValueMask = 0x7F;
constexpr uint8_t kByteValue = 124;
constexpr uint8_t kWordValue = 125;
constexpr uint8_t kLongValue = 126;
constexpr uint8_t kRepeatValue = 127;

// Built from single bytes, so neither the machine's byte order nor the alignment of p matters.
uint32_t littleWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The bin of a mass on the calibration; false when it is not a bin from 0 to 2^31-1.
bool binOfMass(double mass, double a, double t0, double w, int32_t& bin) {
    // Inverts the formula in timeToMass. With a = 2, t0 = 1 and w = 0.5, mass 100 gives (10 / 2 +
    // 1) / 0.5 = bin 12, and bin 12 gives back (2 * (0.5 * 12 - 1))^2 = 100.
    const double value = (std::sqrt(mass) / a + t0) / w;
    // The range is checked before the cast because converting a double that does not fit in
    // int32_t is undefined. A negative mass gives a root that is not a number and fails here.
    if (!std::isfinite(value) || value < 0.0 || value >= 2147483648.0) return false;
    bin = static_cast<int32_t>(value);
    return true;
}

}  // namespace

WiffScan::WiffScan(std::vector<uint8_t> bytes, bool bigEndian) : m_bytes(std::move(bytes)), m_bigEndian(bigEndian) {}

// The caller must make sure that four bytes exist at the offset; the pair decoders do so by
// counting whole pairs first.
uint32_t WiffScan::word(size_t offset) const {
    const uint8_t* p = m_bytes.data() + offset;
    if (!m_bigEndian) return littleWord(p);
    return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[0]) << 24;
}

WiffScan::Data WiffScan::decode(int16_t dataKind, int32_t binsSummed) {
    switch (dataKind) {
    case 1:
        decodeFloatPairs();
        m_data = Data::floatData;
        break;
    case 5:
        decodeBinPairs();
        m_data = Data::timeData;
        break;
    case 6:
        decodeRunLength(m_bytes.data(), m_bytes.size(), binsSummed, m_bins, m_counts);
        // Run-length data without a single nonzero count is reported as unsupported, not as an
        // empty scan.
        m_data = m_bins.empty() ? Data::unsupported : Data::timeData;
        break;
    default:
        m_data = Data::unsupported;
        break;
    }
    // Swapping with an empty vector gives the memory back, which clear() would not promise. A
    // second decode would find no bytes.
    std::vector<uint8_t>().swap(m_bytes);
    return m_data;
}

size_t WiffScan::decodedCount() const { return m_data == Data::floatData ? m_floatMz.size() : m_bins.size(); }

void WiffScan::decodeFloatPairs() {
    // Only whole pairs count: 20 bytes give 2 pairs and the last 4 bytes are ignored.
    const size_t pairs = m_bytes.size() / 8;
    m_floatMz.resize(pairs);
    m_floatIntensity.resize(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        const uint32_t mz = word(8 * i);
        const uint32_t intensity = word(8 * i + 4);
        // Copies the bit pattern, since a cast would convert the integer's value instead.
        std::memcpy(&m_floatMz[i], &mz, 4);
        std::memcpy(&m_floatIntensity[i], &intensity, 4);
    }
}

void WiffScan::decodeBinPairs() {
    const size_t pairs = m_bytes.size() / 8;
    m_bins.resize(pairs);
    m_counts.resize(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        m_bins[i] = word(8 * i);
        m_counts[i] = static_cast<int32_t>(word(8 * i + 4));
    }
}

// Each token adds a count at the current bin or, with the top bit set, skips bins. From bin 1 with
// step 1, the bytes 05 83 7F FF give count 5 at bin 1, a skip of 3 from bin 2 to bin 5, then a
// repeat of the value 3 as the count at bin 5, and the end.
void WiffScan::decodeRunLength(const uint8_t* bytes, size_t size, int32_t binsSummed, std::vector<uint32_t>& bins,
                               std::vector<int32_t>& counts) {
    if (size == 0) return;
    // Every count takes at least one token byte, so the data cannot hold more pairs than bytes.
    const size_t room = std::min(size / 4 * 7, size);
    bins.reserve(room);
    counts.reserve(room);
    uint32_t bin = 1;
    uint32_t step = 1;
    size_t at = 0;
    // The marker must be handled before the token loop, because its first byte FF would otherwise
    // be read as the end token.
    if (size >= 8 && static_cast<int32_t>(littleWord(bytes)) == -1) {
        if (binsSummed < 1) throw WiffError(wiff::kUnsupportedScanFormat);
        step = static_cast<uint32_t>(binsSummed);
        bin = littleWord(bytes + 4);
        at = 8;
    }
    int32_t value = 0;
    while (at < size) {
        const uint8_t token = bytes[at++];
        // FF is also the gap bit with code 127, so it has to be tested before the token is split.
        // A gap therefore cannot repeat the previous value.
        if (token == kEndToken) break;
        const uint8_t code = token & kValueMask;
        size_t extra = 0;
        if (code == kByteValue) extra = 1;
        if (code == kWordValue) extra = 2;
        if (code == kLongValue) extra = 4;
        if (extra > size - at) break;  // the value would run past the data
        if (code <= 123) value = code;
        if (code == kByteValue) value = bytes[at];
        if (code == kWordValue) value = bytes[at] | bytes[at + 1] << 8;
        if (code == kLongValue) value = static_cast<int32_t>(littleWord(bytes + at));
        // code 127 carries no value of its own: the previous token's value is used again
        at += extra;
        if ((token & kGapBit) != 0) {
            bin += static_cast<uint32_t>(value) * step;
            continue;
        }
        if (value != 0) {
            bins.push_back(bin);
            counts.push_back(value);
        }
        // A zero count stores nothing but still uses up its bin, which keeps later counts in
        // place.
        bin += step;
    }
}

void WiffScan::timeToMass(double a, double t0, double w, double start, double stop, int32_t binsSummed) {
    if (m_data != Data::timeData) throw PAL::AssertFailure(L"Scan not long", 2992, kSource);
    int32_t first = 0;
    int32_t last = 0;
    // The order matters: a is tested before it is used as a divisor, and first and last are
    // compared only once both are set.
    if (binsSummed < 1 || a == 0.0 || !binOfMass(start, a, t0, w, first) || !binOfMass(stop, a, t0, w, last) ||
        last < first)
        throw WiffError(wiff::kUnsupportedScanFormat);
    const uint32_t step = static_cast<uint32_t>(binsSummed);
    // Bins 100 to 110 with step 4 give 10 / 4 + 1 = 3 points, at bins 100, 104 and 108. The limit
    // below is checked before the lists are allocated.
    const uint32_t points = static_cast<uint32_t>(last - first) / step + 1;
    if (points > kMaxGridPoints) throw WiffError(wiff::kUnsupportedScanFormat);
    m_mz.assign(points, 0.0);
    std::vector<int32_t> counts(points, 0);
    for (uint32_t i = 0; i < points; ++i) {
        const uint32_t b = static_cast<uint32_t>(first) + i * step;
        const double root = a * (w * b - t0);
        m_mz[i] = root * root;
    }
    for (size_t k = 0; k < m_bins.size(); ++k) {
        const uint32_t bin = m_bins[k];
        if (bin < static_cast<uint32_t>(first) || bin > static_cast<uint32_t>(last)) continue;
        // Integer division sends a bin to the grid point at or below it: in the example above, bin
        // 107 goes to point 1, which stands at bin 104.
        counts[(bin - static_cast<uint32_t>(first)) / step] = m_counts[k];
    }
    m_intensity.assign(counts.begin(), counts.end());
    std::vector<uint32_t>().swap(m_bins);
    std::vector<int32_t>().swap(m_counts);
}

void WiffScan::prepareFloat(const WiffExperiment& experiment) {
    if (m_data != Data::floatData) throw PAL::AssertFailure(L"Scan not float", 2847, kSource);
    // With -1.0 for either end the mass ranges must share one step, because getScan gives the
    // spectrum only the first range's step.
    if (experiment.startMass() == -1.0 || experiment.stopMass() == -1.0) {
        for (const WiffMassRange& range : experiment.massRanges)
            if (range.step != experiment.massRanges.front().step)
                throw PAL::AssertFailure(L"Different stepmass not supported", 2863, kSource);
    }
    // Pairs whose m/z is not a number are dropped before sorting, which needs an ordering.
    std::vector<size_t> order;
    order.reserve(m_floatMz.size());
    for (size_t i = 0; i < m_floatMz.size(); ++i)
        if (!std::isnan(m_floatMz[i])) order.push_back(i);
    // Sorted only when out of order, and stably: pairs of equal m/z are summed in their order
    // in the file, so their sum does not depend on how the sort moved them.
    const auto lower = [this](size_t x, size_t y) { return m_floatMz[x] < m_floatMz[y]; };
    if (!std::is_sorted(order.begin(), order.end(), lower)) std::stable_sort(order.begin(), order.end(), lower);
    m_mz.reserve(order.size() + 2);
    std::vector<float> intensities;
    intensities.reserve(order.size() + 2);
    for (size_t index : order) {
        const float mz = m_floatMz[index];
        // Comparing with the last point alone is enough because the pairs are in order. The m/z
        // values 200, 100, 200 with intensities 1, 2, 3 become 100 with 2 and 200 with 4.
        if (!m_mz.empty() && static_cast<double>(mz) == m_mz.back()) {
            intensities.back() += m_floatIntensity[index];
            continue;
        }
        m_mz.push_back(mz);
        intensities.push_back(m_floatIntensity[index]);
    }
    // The sums are formed in single precision and widened to double only here.
    m_intensity.assign(intensities.begin(), intensities.end());
    std::vector<float>().swap(m_floatMz);
    std::vector<float>().swap(m_floatIntensity);
}

}  // namespace raxoeng
