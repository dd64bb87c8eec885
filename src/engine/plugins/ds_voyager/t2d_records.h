/*
 * Decodes numbers on demand from raw record bytes: a reader fills a record's array, and the
 * accessors assemble each field at its fixed offset through the little-endian helpers below. The
 * accessors check neither magic, CRC nor range, so the reader has to do that before it relies on a
 * field. Offsets are relative to the start of the record.
 */
#pragma once
// The fixed records of a T2D file, decoded from their little-endian bytes. Each record
// keeps its raw bytes, over which its CRC (from offset 2 to its end) is computed.

#include <array>
#include <cstdint>
#include <cstring>

namespace raxoeng {
namespace t2d {

inline uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t u32At(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit. Bytes 43 12 5A 5A give 0x5A5A1243.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t u64At(const uint8_t* p) { return u32At(p) | (static_cast<uint64_t>(u32At(p + 4)) << 32); }
inline double f64At(const uint8_t* p) {
    const uint64_t bits = u64At(p);
    double value;
    // Copying the bits avoids the undefined behaviour of reading an integer through a double
    // pointer.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline float f32At(const uint8_t* p) {
    const uint32_t bits = u32At(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr uint32_t kFileHeaderMagic = 0xA55A1234;
constexpr uint32_t kFileTrailerMagic = 0x5AA54321;
constexpr uint32_t kSpectrumHeaderMagic = 0x5A5A1243;

struct FileHeader {
    static constexpr std::size_t kSize = 164;
    std::array<uint8_t, kSize> bytes{};
    uint16_t crc() const { return u16At(&bytes[0]); }
    uint16_t headerSize() const { return u16At(&bytes[2]); }
    uint32_t magic() const { return u32At(&bytes[4]); }
    uint16_t trailerSize() const { return u16At(&bytes[18]); }
};

struct FileTrailer {
    static constexpr std::size_t kSize = 20;
    std::array<uint8_t, kSize> bytes{};
    uint16_t crc() const { return u16At(&bytes[0]); }
    // The magic sits at offset 2 here but at 4 in the two headers, so it is not aligned; reading
    // byte by byte makes that harmless.
    uint32_t magic() const { return u32At(&bytes[2]); }
    uint16_t indexCrc() const { return u16At(&bytes[6]); }
    uint32_t spectrumCount() const { return u32At(&bytes[8]); }
    uint64_t indexOffset() const { return u64At(&bytes[12]); }
};

struct SpectrumHeader {
    static constexpr std::size_t kSize = 320;
    std::array<uint8_t, kSize> bytes{};
    uint64_t fileOffset = 0;  // where the header was read; its data block follows it
    uint16_t crc() const { return u16At(&bytes[0]); }
    uint32_t magic() const { return u32At(&bytes[4]); }
    uint32_t instrumentNumber() const { return u32At(&bytes[24]); }
    uint16_t instrumentMode() const { return u16At(&bytes[28]); }
    uint16_t dataFormat() const { return u16At(&bytes[30]); }
    uint16_t compression() const { return u16At(&bytes[32]); }
    uint16_t dataCrc() const { return u16At(&bytes[34]); }
    uint32_t pointCount() const { return u32At(&bytes[36]); }
    // Length of the block as stored in the file, before any inflating; the size after inflating
    // follows from pointCount() and dataFormat().
    uint32_t storedSize() const { return u32At(&bytes[40]); }
    double firstTime() const { return f64At(&bytes[44]); }
    double timeStep() const { return f64At(&bytes[52]); }
    double acquisitionDate() const { return f64At(&bytes[60]); }
    double intensity() const { return f64At(&bytes[68]); }
    uint16_t calibrationType() const { return u16At(&bytes[184]); }
    double calT0() const { return f64At(&bytes[188]); }
    double calA() const { return f64At(&bytes[196]); }
    double calB() const { return f64At(&bytes[204]); }
    // Its role depends on calibrationType(): a coefficient of the squared term for type 2, the
    // precursor m/z for types 3 and 4.
    double calC() const { return f64At(&bytes[212]); }
    double calD() const { return f64At(&bytes[220]); }
};

enum InstrumentMode : uint16_t { kLinear = 1, kReflector = 2, kMsMs = 3, kPsd = 4 };
enum Compression : uint16_t { kNone = 1, kZlib = 2 };

}  // namespace t2d
}  // namespace raxoeng
