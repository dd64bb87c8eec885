#include "mzxml_peak_decoder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "pal/base64.h"
#include "pal/exception.h"
#include "pal/str_decode_error.h"

#if (defined(__x86_64__) || defined(__i386__)) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <immintrin.h>
#define MZXML_DECODER_AVX2 1
#endif

namespace raxoeng {
namespace {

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

uint32_t offsetOf(std::size_t position) {
    return position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
}

// Turns `count` big-endian 32-bit values at `bytes` into native ones, in place.
void fromNetworkOrder(unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* p = bytes + 4 * i;
        const uint32_t bits = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | p[3];
        std::memcpy(p, &bits, sizeof(bits));
    }
}

// Decodes `groups` groups of four characters without padding; false at a character outside
// the alphabet.
bool decodeGroups(const unsigned char* in, std::size_t groups, unsigned char* out) {
    for (std::size_t g = 0; g < groups; ++g, in += 4, out += 3) {
        const uint32_t a = kTable.value[in[0]], b = kTable.value[in[1]], c = kTable.value[in[2]],
                       d = kTable.value[in[3]];
        if ((a | b | c | d) & 0xC0) return false;
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<unsigned char>(bits >> 16);
        out[1] = static_cast<unsigned char>(bits >> 8);
        out[2] = static_cast<unsigned char>(bits);
    }
    return true;
}

#ifdef MZXML_DECODER_AVX2
bool haveAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Decodes blocks of 32 characters (8 groups, 24 bytes, 6 values) while at least `minimumLeft`
// characters are left, storing 32 bytes per block: the caller keeps 8 bytes of room beyond
// the block's 24. Each character is classified by its low and high nibble through two table
// look-ups (a character outside the alphabet has a common bit in both), translated to its
// 6-bit value by an offset chosen by its high nibble ('/' has its own), and the four 6-bit
// values of each group are merged into 24 bits by two multiply-adds. The final shuffle puts
// the bytes of every value into native order. Returns the characters consumed; it stops
// before a block with a character outside the alphabet, which the scalar loop then finds.
__attribute__((target("avx2"))) std::size_t decodeBlocksAvx2(const unsigned char* in, std::size_t length,
                                                             std::size_t minimumLeft, unsigned char* out) {
    const __m256i lutLow = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                            0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHigh = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                             -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i mergePairs = _mm256_set1_epi32(0x01400140);
    const __m256i mergeQuads = _mm256_set1_epi32(0x00011000);
    // Per 128-bit lane: four 24-bit groups (bytes 2,1,0 of each 32-bit lane element, most
    // significant first) form 12 bytes, i.e. three big-endian values, each reversed here.
    const __m256i reorder = _mm256_setr_epi8(6, 0, 1, 2, 9, 10, 4, 5, 12, 13, 14, 8, -1, -1, -1, -1, 6, 0, 1, 2, 9,
                                             10, 4, 5, 12, 13, 14, 8, -1, -1, -1, -1);
    const __m256i compact = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    std::size_t done = 0;
    while (length - done >= 32 + minimumLeft) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), lowNibble);
        const __m256i low = _mm256_and_si256(text, lowNibble);
        // A byte of 0x80 or more has its high nibble's class 0x10, which every low class has.
        const __m256i lowClass = _mm256_shuffle_epi8(lutLow, low);
        const __m256i highClass = _mm256_shuffle_epi8(lutHigh, high);
        if (!_mm256_testz_si256(lowClass, highClass)) break;
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(text, slash), high));
        const __m256i sixBits = _mm256_add_epi8(text, roll);
        const __m256i merged = _mm256_madd_epi16(_mm256_maddubs_epi16(sixBits, mergePairs), mergeQuads);
        const __m256i values = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, reorder), compact);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), values);
        done += 32;
        out += 24;
    }
    return done;
}
#endif

}  // namespace

bool MzXmlPeakDecoder::decodePlain(std::string_view text, std::size_t capacity, unsigned char* bytes,
                                   std::size_t& written, bool vector) {
    if (text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t total = text.size() / 4 * 3 - padding;
    if (total > capacity) return false;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t fullGroups = text.size() / 4 - (padding > 0 ? 1 : 0);
    std::size_t converted = 0;  // characters decoded into native values already
#ifdef MZXML_DECODER_AVX2
    // A block writes 8 bytes beyond its own 24: the characters left after it must decode to
    // at least that many bytes of the output.
    if (vector && haveAvx2()) converted = decodeBlocksAvx2(in, fullGroups * 4, 12, bytes);
#else
    (void)vector;
#endif
    unsigned char* out = bytes + converted / 4 * 3;
    if (!decodeGroups(in + converted, fullGroups - converted / 4, out)) return false;
    in += fullGroups * 4;
    out += (fullGroups - converted / 4) * 3;
    if (padding > 0) {
        const uint32_t a = kTable.value[in[0]], b = kTable.value[in[1]];
        const uint32_t c = padding == 1 ? kTable.value[in[2]] : 0;
        if ((a | b | c) & 0xC0) return false;
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6);
        out[0] = static_cast<unsigned char>(bits >> 16);
        if (padding == 1) out[1] = static_cast<unsigned char>(bits >> 8);
    }
    // The vector blocks end on whole values (24 bytes each); the bytes after them are turned.
    const std::size_t nativeBytes = converted / 4 * 3;
    fromNetworkOrder(bytes + nativeBytes, (total - nativeBytes) / 4);
    written = total;
    return true;
}

namespace {

// Characters of text decoded between two polls: a multiple of 4 (whole groups), 4 MB.
const std::size_t kPollPieceChars = 4 * 1024 * 1024;

// decodePlain over a text in pieces of kPollPieceChars, polling before each, into room that
// grows piece by piece (its zero-fill then touches memory about to be written, never a whole
// buffer ahead). The same bytes and result as decodePlain on the whole text.
bool decodePlainInPieces(std::string_view text, std::size_t capacity, std::vector<float>& room, std::size_t& written,
                         const std::function<void()>& poll) {
    if (text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t total = text.size() / 4 * 3 - padding;
    if (total > capacity) return false;
    std::size_t done = 0;
    written = 0;
    while (done < text.size()) {
        poll();
        const std::size_t length = std::min(kPollPieceChars, text.size() - done);
        const std::string_view piece = text.substr(done, length);
        const bool last = done + length == text.size();
        // Only the last piece may end in padding; a '=' before it is no plain text.
        if (!last && piece.back() == '=') return false;
        const std::size_t pieceBytes = length / 4 * 3;
        const std::size_t needed = std::max<std::size_t>((written + pieceBytes + 3) / 4, 1);
        if (room.size() < needed) room.resize(needed);
        std::size_t pieceWritten = 0;
        auto* bytes = reinterpret_cast<unsigned char*>(room.data()) + written;
        if (!MzXmlPeakDecoder::decodePlain(piece, pieceBytes, bytes, pieceWritten)) return false;
        written += pieceWritten;
        done += length;
    }
    return true;
}

// The white space the common decoder passes over between groups.
const std::string_view kSpaces(" \t\n\r");

// The common decoder over a text with white space (lines of base64, as many writers wrap it)
// in pieces of about kPollPieceChars, polling before each: each piece ends at white space
// after a whole number of groups, so the pieces decode to the bytes the whole text does.
// False (nothing decided) where the pieces could differ from the whole: a '=' before the last
// piece, more bytes than `capacity`, or any failure (the whole text then gives its own).
bool decodeSpacedInPieces(std::string_view text, std::size_t capacity, unsigned char* bytes, std::size_t& written,
                          const std::function<void()>& poll) {
    // Where the pieces end: white space with a multiple of four characters before it.
    std::vector<std::size_t> ends;
    std::size_t characters = 0;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((i & (kPollPieceChars - 1)) == 0) poll();
        if (kSpaces.find(text[i]) == std::string_view::npos) {
            ++characters;
            continue;
        }
        if (i - pieceStart >= kPollPieceChars && characters % 4 == 0) {
            ends.push_back(i);
            pieceStart = i;
        }
    }
    ends.push_back(text.size());
    if (characters / 4 * 3 > capacity) return false;
    written = 0;
    std::size_t start = 0;
    for (const std::size_t end : ends) {
        poll();
        const std::string_view piece = text.substr(start, end - start);
        if (end != text.size()) {
            const std::size_t lastCharacter = piece.find_last_not_of(kSpaces);
            if (lastCharacter != std::string_view::npos && piece[lastCharacter] == '=') return false;
        }
        try {
            written += PAL::base64Decode(piece, kSpaces, capacity - written, bytes + written);
        } catch (const PAL::Exception&) {
            return false;
        }
        start = end;
    }
    return true;
}

}  // namespace

std::size_t MzXmlPeakDecoder::decode(std::string_view text, std::size_t maxCount, std::vector<float>& room,
                                     const std::function<void()>& poll) {
    // Never more room than the text can fill: a count from the file sizes nothing by itself.
    const std::size_t textBytes = text.size() / 4 * 3 + 3;
    const std::size_t capacity = maxCount < textBytes / 4 + 1 ? maxCount * 4 : (textBytes / 4 + 1) * 4;
    // The bytes are decoded into the values' own room (at least one value), then turned into
    // values in place: each value is read before it is written.
    const std::size_t needed = std::max<std::size_t>(capacity / 4, 1);
    std::size_t written = 0;
    // A long text with a poll is decoded in pieces; its values are whole in every piece (each
    // piece is whole groups of four characters, three bytes each, so a piece of 4 MB characters
    // ends on a whole value).
    if (poll && text.size() > kPollPieceChars) {
        if (decodePlainInPieces(text, capacity, room, written, poll)) {
            if (written % 4 != 0) throw PAL::StrDecodeError(1, offsetOf(text.size()), 706, "pal/base64");
            return written / 4;
        }
        poll();
    }
    if (room.size() < needed) room.resize(needed);
    auto* bytes = reinterpret_cast<unsigned char*>(room.data());
    if (!decodePlain(text, capacity, bytes, written)) {
        if (!(poll && text.size() > kPollPieceChars && decodeSpacedInPieces(text, capacity, bytes, written, poll)))
            written = PAL::base64Decode(text, kSpaces, capacity, bytes);
        fromNetworkOrder(bytes, written / 4);
    }
    if (written % 4 != 0) throw PAL::StrDecodeError(1, offsetOf(text.size()), 706, "pal/base64");
    return written / 4;
}

}  // namespace raxoeng
