#include "t2d_spectrum.h"

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <limits>

#include "crc16_umts.h"
#include "ds/utils.h"
#include "t2d_file.h"

namespace raxoeng {
namespace {

// Bytes of one value of a data format; 0 for an unknown format.
std::size_t valueBytes(uint16_t dataFormat) {
    switch (dataFormat) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 4;
    case 4: return 1;
    default: return 0;
    }
}

// The most a deflate stream can expand (its best ratio is a little above 1:1032), so a
// point count that needs more than this from the stored block cannot be true.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64;
// The most points a spectrum may declare, far above any digitizer trace: a small stored
// block can honestly inflate to a thousand times its size, so the ratio alone would still
// let a file of a few megabytes ask for gigabytes.
constexpr uint32_t kMaxPoints = 1u << 22;
// Output of one inflate call: the stream is never given more room than this at once.
constexpr std::size_t kInflateChunk = 64 * 1024;

}  // namespace

bool T2dSpectrum::readData(int fd, uint64_t fileSize, const Crc16Umts& crc, const EventSocketPtr& events) {
    m_error = T2dFile::kNoError;
    m_intensities.clear();
    m_mz.clear();
    std::vector<uint8_t> block;
    if (!readStoredBlock(fd, fileSize, block)) return false;
    const std::size_t width = valueBytes(m_header.dataFormat());
    const uint64_t needed = static_cast<uint64_t>(m_header.pointCount()) * (width == 0 ? 4 : width);
    std::vector<uint8_t> values;
    switch (m_header.compression()) {
    case t2d::kZlib: {
        if (needed > block.size() * kMaxInflateRatio + kInflateSlack) return fail(T2dFile::kNotT2d);
        if (m_header.pointCount() > kMaxPoints) return fail(T2dFile::kUnsupported);
        PAL::Message message(0x4C032EE7);
        message.arg(static_cast<unsigned int>(m_header.storedSize())).arg(static_cast<unsigned int>(m_header.pointCount()));
        sendLogEvent(events, PAL::LogEvent::kDebug2, message);
        if (!inflateBlock(block, crc, static_cast<std::size_t>(needed), values)) return false;
        break;
    }
    case t2d::kNone:
        values.swap(block);
        break;
    default:
        return fail(T2dFile::kUnknownCompression);
    }
    // A block that holds fewer values than the point count is not read past its end.
    if (values.size() < needed) return fail(width == 0 ? T2dFile::kNotT2d : T2dFile::kUnsupported);
    convertValues(values);
    return m_intensities.size() == m_header.pointCount();
}

bool T2dSpectrum::readStoredBlock(int fd, uint64_t fileSize, std::vector<uint8_t>& block) {
    const uint64_t start = m_header.fileOffset + t2d::SpectrumHeader::kSize;
    const uint64_t length = m_header.storedSize();
    if (start > fileSize || length > fileSize - start) return fail(T2dFile::kNotT2d);
    block.resize(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::pread(fd, block.data() + done, block.size() - done, static_cast<off_t>(start + done));
        if (n <= 0) return fail(T2dFile::kIoError);
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Inflates the block chunk by chunk into `values`, which never grows past `expected` bytes:
// a stream that produces more than that stops at once as an unsupported file. A stream
// that does not end, or whose bytes do not match the stored CRC, failed to decompress. A
// shorter stream is left to the caller, which compares the size with the point count.
bool T2dSpectrum::inflateBlock(const std::vector<uint8_t>& block, const Crc16Umts& crc, std::size_t expected,
                               std::vector<uint8_t>& values) {
    values.clear();
    values.reserve(expected);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return fail(T2dFile::kDecompressionFailed);
    stream.next_in = const_cast<Bytef*>(block.data());
    stream.avail_in = static_cast<uInt>(block.size());
    std::vector<uint8_t> chunk(kInflateChunk);
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - stream.avail_out;
        if (produced > expected - values.size()) {
            inflateEnd(&stream);
            return fail(T2dFile::kUnsupported);
        }
        values.insert(values.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return fail(T2dFile::kDecompressionFailed);
    if (crc.compute(values.data(), values.size()) != m_header.dataCrc()) return fail(T2dFile::kDecompressionFailed);
    return true;
}

void T2dSpectrum::convertValues(const std::vector<uint8_t>& values) {
    const uint32_t count = m_header.pointCount();
    m_intensities.reserve(count);
    const uint8_t* p = values.data();
    for (uint32_t i = 0; i < count; ++i) {
        switch (m_header.dataFormat()) {
        case 1: m_intensities.push_back(t2d::u16At(p + 2 * std::size_t(i))); break;
        case 2: m_intensities.push_back(static_cast<int32_t>(t2d::u32At(p + 4 * std::size_t(i)))); break;
        case 3: m_intensities.push_back(t2d::f32At(p + 4 * std::size_t(i))); break;
        case 4: m_intensities.push_back(p[i]); break;
        default:
            m_error = T2dFile::kUnknownDataFormat;
            m_intensities.push_back(0.0);
        }
    }
}

bool T2dSpectrum::calibrate() {
    const uint16_t type = m_header.calibrationType();
    const double t0 = m_header.calT0();
    const double a = m_header.calA();
    const double b = m_header.calB();
    const double c = m_header.calC();
    const double d = m_header.calD();
    m_mz.assign(m_intensities.size(), 0.0);
    if (type < 1 || type > 4) return fail(T2dFile::kUnknownCalibration);
    double t = m_header.firstTime();
    for (std::size_t i = 0; i < m_mz.size(); ++i, t += m_header.timeStep()) {
        const double u = t - t0;
        double mz = 0.0;
        if (type == 1) {
            const double x = (1.0 - std::sqrt(1.0 - 4.0 * b * std::sqrt(a) * u)) / (2.0 * b);
            mz = x * x;
        } else if (type == 2) {
            const double w = std::sqrt(a) * u;
            const double v = w * (1.0 + b * w) * (1.0 + c * w * w);
            mz = v * v;
        } else {
            const double x = (1.0 - std::sqrt(1.0 - 4.0 * b * std::sqrt(a / c) * u)) / (2.0 * b);
            mz = c * x * x;
            if (type == 4) {
                const double r = 1.0 - x * x;
                mz *= 1.0 + d * r * r * r;
            }
        }
        m_mz[i] = mz;
    }
    return true;
}

bool T2dSpectrum::point(std::size_t i, double& mz, double& intensity) const {
    if (i >= m_intensities.size() || i >= m_mz.size()) return false;
    mz = m_mz[i];
    intensity = m_intensities[i];
    return true;
}

double T2dSpectrum::calibratedPrecursorMz() const {
    const uint16_t type = m_header.calibrationType();
    return type == 3 || type == 4 ? m_header.calC() : -1.0;
}

}  // namespace raxoeng
