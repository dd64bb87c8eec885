/*
 * Turns base64 text into floats, using the caller's vector as both byte buffer and result. decode
 * works out the room, tries decodePlain, falls back to the common decoder when that returns false,
 * and then converts each four big-endian bytes into the float at the same place. The vector is
 * first sized for the most values that could come and finally cut to the number found, so empty
 * text leaves it empty.
 */
#include "mzxml_peak_decoder.h"

#include <algorithm>
#include <cstring>

#include "pal/base64.h"
#include "pal/str_decode_error.h"

namespace raxoeng {
namespace {

// Real base64 values are 0 to 63, so OR-ing a group's values and testing against 0xC0 finds a bad
// character in one step.
constexpr uint8_t kBad = 0xFF;

struct DecodeTable {
    uint8_t value[256];
    DecodeTable() {
        std::memset(value, kBad, sizeof(value));
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (uint8_t i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = i;
    }
};

const DecodeTable kTable;

// A position beyond 32 bits is reported as the largest 32-bit value instead of wrapping.
uint32_t offsetOf(std::size_t position) {
    return position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
}

}  // namespace

bool MzXmlPeakDecoder::decodePlain(std::string_view text, std::size_t capacity, unsigned char* bytes,
                                   std::size_t& written) {
    if (text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    // Eight characters ending in one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    const std::size_t total = text.size() / 4 * 3 - padding;
    if (total > capacity) return false;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // The padded group stays out of the loop, where '=' would count as a bad character.
    const std::size_t fullGroups = text.size() / 4 - (padding > 0 ? 1 : 0);
    unsigned char* out = bytes;
    for (std::size_t g = 0; g < fullGroups; ++g, in += 4) {
        const uint32_t a = kTable.value[in[0]], b = kTable.value[in[1]], c = kTable.value[in[2]],
                       d = kTable.value[in[3]];
        if ((a | b | c | d) & 0xC0) return false;
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<unsigned char>(bits >> 16);
        out[1] = static_cast<unsigned char>(bits >> 8);
        out[2] = static_cast<unsigned char>(bits);
        out += 3;
    }
    if (padding > 0) {
        const uint32_t a = kTable.value[in[0]], b = kTable.value[in[1]];
        // With two '=' the group holds a single byte, and its third character counts as 0.
        const uint32_t c = padding == 1 ? kTable.value[in[2]] : 0;
        if ((a | b | c) & 0xC0) return false;
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6);
        out[0] = static_cast<unsigned char>(bits >> 16);
        if (padding == 1) out[1] = static_cast<unsigned char>(bits >> 8);
    }
    written = total;
    return true;
}

void MzXmlPeakDecoder::decode(std::string_view text, std::size_t maxCount, std::vector<float>& values) {
    // Never more room than the text can fill: a count from the file sizes nothing by itself.
    const std::size_t textBytes = text.size() / 4 * 3 + 3;
    // For 16 characters textBytes is 15, which allows 4 values: maxCount 1000 gives 16 bytes,
    // maxCount 2 gives 8. maxCount is multiplied only when it is the smaller, so a huge count
    // cannot overflow.
    const std::size_t capacity = maxCount < textBytes / 4 + 1 ? maxCount * 4 : (textBytes / 4 + 1) * 4;
    // The bytes are decoded into the values' own room (at least one value), then turned into
    // values in place: each value is read before it is written. A caller that passes the same
    // vector for every spectrum allocates nothing once it has held the largest.
    values.resize(std::max<std::size_t>(capacity / 4, 1));
    auto* bytes = reinterpret_cast<unsigned char*>(values.data());
    std::size_t written = 0;
    // A failed plain attempt may already have written some groups; the common decoder is given the
    // whole text and the start of the buffer again.
    if (!decodePlain(text, capacity, bytes, written))
        written = PAL::base64Decode(text, std::string_view(" \t\n\r"), capacity, bytes);
    if (written % 4 != 0) throw PAL::StrDecodeError(1, offsetOf(text.size()), 706, "pal/base64");
    const std::size_t count = written / 4;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + 4 * i;
        // The shifts give the same number on any host: bytes 3F 80 00 00 become 0x3F800000, the
        // float 1.0.
        const uint32_t bits = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | p[3];
        std::memcpy(&values[i], &bits, sizeof(float));
    }
    values.resize(count);
}

}  // namespace raxoeng
