#pragma once
// One stream of a WIFF file, read sequentially from its data start.
//
// Every stream begins with a header: a byte-order word taken as stored (0 little-endian,
// anything else big-endian) and a flags word in the stream's byte order whose bit value 4
// puts the data at offset 32, else at 256. Values are read one field at a time; in a
// big-endian stream each value is reversed as one unit of its own width, and each code
// unit of a text. A read that gets fewer bytes than asked throws WiffError(kResultFail).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/storage/storage.h"

namespace raxoeng {

class WiffStream {
public:
    // Opens `name` in `parent` and positions at the data start. A null parent throws
    // WiffError(kResultPointer); a missing or unreadable stream the reader's code.
    static std::unique_ptr<WiffStream> open(const storage::Storage* parent, const std::wstring& name);
    // As open, but null when the stream is not there (or the parent is null).
    static std::unique_ptr<WiffStream> openOptional(const storage::Storage* parent, const std::wstring& name);

    bool bigEndian() const { return m_bigEndian; }
    uint32_t dataStart() const { return m_dataStart; }
    uint64_t size() const;
    // Bytes left from the position to the end of the stream.
    uint64_t remaining() const;

    uint16_t readU16();
    int16_t readI16() { return static_cast<int16_t>(readU16()); }
    uint32_t readU32();
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    float readF32();
    double readF64();
    // An i16 byte count n, then n bytes; the value is the first n/2 code units. A negative
    // count, or one beyond the end of the stream, throws WiffError(kResultFail).
    std::wstring readText();
    void skip(uint32_t count);
    // Exactly `count` raw bytes, not reversed.
    void readBytes(void* buffer, size_t count);
    // Positions at `offset` bytes after the data start.
    void seekData(uint64_t offset);

private:
    explicit WiffStream(std::unique_ptr<storage::Stream> stream);
    void readHeader();
    uint64_t readUnit(size_t width);

    std::unique_ptr<storage::Stream> m_stream;
    bool m_bigEndian = false;
    uint32_t m_dataStart = 256;
};

}  // namespace raxoeng
