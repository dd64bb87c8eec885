/*
 * Opens a stream, learns its byte order and data start from the header, and then decodes numbers
 * and texts from the current position. open() runs readHeader() before it hands the object out, so
 * later reads can rely on both settings. Numbers are assembled by readUnit(), and every read ends
 * in readBytes(), which turns storage failures and short reads into WiffError.
 */
#include "wiff_stream.h"

#include <cstring>
#include <vector>

#include "platform/storage/storage_error.h"
#include "wiff_codes.h"
#include "wiff_error.h"

namespace raxoeng {
namespace {

constexpr uint32_t kShortHeaderFlag = 4;
constexpr uint32_t kShortDataStart = 32;
constexpr uint32_t kLongDataStart = 256;
constexpr int32_t kElementNotFound = wiff::code(0x80030002);

}  // namespace

std::unique_ptr<WiffStream> WiffStream::open(const storage::Storage* parent, const std::wstring& name) {
    if (parent == nullptr) throw WiffError(wiff::kResultPointer);
    std::unique_ptr<storage::Stream> stream;
    try {
        stream = parent->openStream(name);
    } catch (const storage::StorageError& error) {
        throw WiffError(error.code());
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<WiffStream> result(new WiffStream(std::move(stream)));
    result->readHeader();
    return result;
}

std::unique_ptr<WiffStream> WiffStream::openOptional(const storage::Storage* parent, const std::wstring& name) {
    if (parent == nullptr) return nullptr;
    try {
        return open(parent, name);
    } catch (const WiffError& error) {
        // Only the not-found code becomes null. A stream that exists but is too short for its
        // header still throws.
        if (error.code() == kElementNotFound) return nullptr;
        throw;
    }
}

WiffStream::WiffStream(std::unique_ptr<storage::Stream> stream) : m_stream(std::move(stream)) {}

void WiffStream::readHeader() {
    uint8_t order[4];
    readBytes(order, sizeof order);
    // The four bytes are tested together because the byte order is not known yet. m_bigEndian must
    // be set before the flags are read, as readU32() depends on it.
    m_bigEndian = (order[0] | order[1] | order[2] | order[3]) != 0;
    const uint32_t flags = readU32();
    m_dataStart = (flags & kShortHeaderFlag) != 0 ? kShortDataStart : kLongDataStart;
    seekData(0);
}

uint64_t WiffStream::size() const { return m_stream->size(); }

uint64_t WiffStream::remaining() const {
    const uint64_t position = m_stream->position();
    // A position at or past the end gives 0 instead of a wrapped unsigned difference.
    return position < m_stream->size() ? m_stream->size() - position : 0;
}

void WiffStream::readBytes(void* buffer, size_t count) {
    size_t got = 0;
    try {
        got = m_stream->read(buffer, count);
    } catch (const storage::StorageError& error) {
        throw WiffError(error.code());
    }
    if (got != count) throw WiffError(wiff::kResultFail);
}

void WiffStream::seekData(uint64_t offset) {
    try {
        m_stream->seek(static_cast<int64_t>(m_dataStart + offset), storage::SeekOrigin::Begin);
    } catch (const storage::StorageError& error) {
        throw WiffError(error.code());
    }
}

uint64_t WiffStream::readUnit(size_t width) {
    // Holds the widest value, so width must not exceed 8.
    uint8_t bytes[8];
    readBytes(bytes, width);
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        // Bytes are taken from the most significant down: 34 12 (hex) gives 0x1234 in a
        // little-endian stream and 0x3412 in a big-endian one.
        const size_t index = m_bigEndian ? i : width - 1 - i;
        value = (value << 8) | bytes[index];
    }
    return value;
}

uint16_t WiffStream::readU16() { return static_cast<uint16_t>(readUnit(2)); }

uint32_t WiffStream::readU32() { return static_cast<uint32_t>(readUnit(4)); }

float WiffStream::readF32() {
    const uint32_t bits = readU32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double WiffStream::readF64() {
    const uint64_t bits = readUnit(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::wstring WiffStream::readText() {
    const int16_t count = readI16();
    // Checked before the buffer is allocated, so a bad count fails without reading any of the
    // text.
    if (count < 0 || static_cast<uint64_t>(count) > remaining()) throw WiffError(wiff::kResultFail);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (count > 0) readBytes(bytes.data(), bytes.size());
    // An odd last byte is read but dropped: a count of 5 gives 2 characters, and the position
    // still moves 5 bytes.
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t first = bytes[2 * i];
        const uint8_t second = bytes[2 * i + 1];
        text[i] = static_cast<wchar_t>(m_bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

// Reads the bytes instead of seeking, so a skip beyond the end throws as a short read does.
void WiffStream::skip(uint32_t count) {
    uint8_t buffer[64];
    while (count > 0) {
        const uint32_t chunk = count < sizeof buffer ? count : static_cast<uint32_t>(sizeof buffer);
        readBytes(buffer, chunk);
        count -= chunk;
    }
}

}  // namespace raxoeng
