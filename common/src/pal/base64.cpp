/*
 * Encodes bytes three at a time through 24 bits into four characters, and decodes with one
 * template shared by the wide and narrow forms. The array functions wrap the byte functions:
 * encoding converts the byte order before the text is made, on a copy when needed, and decoding
 * converts in place once the bytes are out. The double functions sit on top and add only their
 * count checks. A count is returned only once the text has been read to its end.
 */
#include "pal/base64.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/byte_order.h"
#include "pal/str_decode_error.h"

namespace PAL {

namespace {

constexpr char kSource[] = "string";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr wchar_t kPad = L'=';
constexpr std::size_t kGroupsPerLine = 19;  // 76 characters
constexpr std::int8_t kInvalid = -1;
constexpr wchar_t kArrayWhitespace[] = L" \t\n\r";

// Maps a character code to its six-bit value, with kInvalid outside the alphabet. It has 128
// entries, so a code must be tested against 127 before it is used as an index.
struct DecodeTable {
  std::int8_t value[128];
  constexpr DecodeTable() : value() {
    for (auto& v : value) v = kInvalid;
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
};

constexpr DecodeTable kDecodeTable;

// Caps positions beyond 32 bits at the largest value, so an error offset never wraps round to a
// small, misleading one.
std::uint32_t offsetOf(std::size_t position) {
  return position > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(position);
}

// Takes the bytes left-aligned in 24 bits, with missing ones as zero. The single byte 0x4D arrives
// as 0x4D0000, whose top six-bit values 19 and 16 give "TQ", followed by two pads.
void appendGroup(std::uint32_t bits, std::size_t byteCount, std::wstring& out) {
  out.push_back(static_cast<wchar_t>(kAlphabet[(bits >> 18) & 0x3F]));
  out.push_back(static_cast<wchar_t>(kAlphabet[(bits >> 12) & 0x3F]));
  out.push_back(byteCount > 1 ? static_cast<wchar_t>(kAlphabet[(bits >> 6) & 0x3F]) : kPad);
  out.push_back(byteCount > 2 ? static_cast<wchar_t>(kAlphabet[bits & 0x3F]) : kPad);
}

// The unsigned code of one character of either width.
template <class Char>
std::uint32_t codeOf(Char c) {
  // Going through the unsigned type of the same width keeps a narrow byte such as 0xFF at 255
  // instead of sign-extending it.
  return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

// Reads the group of 4 characters at `start`; returns the number of bytes it gives (1 to 3)
// and their bits in `bits`, big-endian in 24 bits.
template <class Char>
std::size_t readGroup(std::basic_string_view<Char> text, std::size_t start, std::uint32_t& bits) {
  bits = 0;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t position = start + i;
    const std::uint32_t c = codeOf(text[position]);
    // The shift comes before the padding tests, so pads move the bits too and the first byte ends
    // up at bit 16 whatever the padding.
    bits <<= 6;
    if (padding > 0) {
      if (c != static_cast<std::uint32_t>(kPad)) throw StrDecodeError(3, offsetOf(position), 650, kSource);
      if (++padding == 3) throw StrDecodeError(4, offsetOf(position), 642, kSource);
      continue;
    }
    if (c == static_cast<std::uint32_t>(kPad)) {
      padding = 1;
      continue;
    }
    if (c > 127) throw StrDecodeError(3, offsetOf(position), 614, kSource);
    if (kDecodeTable.value[c] == kInvalid) throw StrDecodeError(3, offsetOf(position), 630, kSource);
    bits |= static_cast<std::uint32_t>(kDecodeTable.value[c]);
  }
  return 3 - padding;
}

template <class Char>
std::size_t decode(std::basic_string_view<Char> text, std::basic_string_view<Char> skip,
                   std::size_t capacity, void* bytes) {
  if (bytes == nullptr) throw AssertFailure(L"bytes is NULL", 577, kSource);
  auto* out = static_cast<unsigned char*>(bytes);
  std::size_t written = 0;
  std::size_t position = 0;
  for (;;) {
    while (position < text.size() && skip.find(text[position]) != skip.npos) ++position;
    if (position == text.size()) return written;
    if (text.size() - position < 4) throw StrDecodeError(1, offsetOf(position), 594, kSource);
    std::uint32_t bits = 0;
    const std::size_t count = readGroup(text, position, bits);
    // Tested before anything of the group is stored, so a group is written whole or not at all and
    // `written` never exceeds `capacity`, which keeps the subtraction from wrapping.
    if (capacity - written < count) throw StrDecodeError(2, offsetOf(position), 667, kSource);
    for (std::size_t i = 0; i < count; ++i) {
      out[written++] = static_cast<unsigned char>(bits >> (16 - 8 * i));
    }
    position += 4;
  }
}

}  // namespace

void base64Encode(const void* bytes, std::size_t count, int32_t flags, std::wstring& out) {
  if ((flags & ~kBase64NoLineBreaks) != 0) throw AssertFailure(L"Unknown flag(s)", 424, kSource);
  const bool lineBreaks = (flags & kBase64NoLineBreaks) == 0;
  const auto* in = static_cast<const unsigned char*>(bytes);
  const std::size_t groups = (count + 2) / 3;
  out.clear();
  out.reserve(groups * 4 + (lineBreaks ? groups / kGroupsPerLine : 0));
  for (std::size_t group = 0; group < groups; ++group) {
    const std::size_t first = group * 3;
    const std::size_t byteCount = std::min<std::size_t>(3, count - first);
    std::uint32_t bits = static_cast<std::uint32_t>(in[first]) << 16;
    if (byteCount > 1) bits |= static_cast<std::uint32_t>(in[first + 1]) << 8;
    if (byteCount > 2) bits |= in[first + 2];
    appendGroup(bits, byteCount, out);
    if (lineBreaks && (group + 1) % kGroupsPerLine == 0) out.push_back(L'\n');
  }
}

void base64EncodeArray(const void* elements, std::size_t elementSize, std::size_t count,
                       int32_t byteOrder, std::wstring& out, int32_t flags) {
  if (count == 0) {
    out.clear();
    return;
  }
  const std::size_t byteCount = elementSize * count;
  if (sameByteOrder(byteOrder, kByteOrderNative)) {
    base64Encode(elements, byteCount, flags, out);
    return;
  }
  // The caller's elements are read-only, so the reversal works on a copy.
  std::vector<unsigned char> copy(byteCount);
  std::memcpy(copy.data(), elements, byteCount);
  convertByteOrder(copy.data(), elementSize, count, kByteOrderNative, byteOrder);
  base64Encode(copy.data(), byteCount, flags, out);
}

std::size_t base64Decode(std::wstring_view text, std::wstring_view skip, std::size_t capacity,
                         void* bytes) {
  return decode(text, skip, capacity, bytes);
}

std::size_t base64Decode(std::string_view text, std::string_view skip, std::size_t capacity,
                         void* bytes) {
  return decode(text, skip, capacity, bytes);
}

std::size_t base64DecodeArray(std::wstring_view text, int32_t byteOrder, std::size_t elementSize,
                              std::size_t maxCount, void* elements) {
  if (elementSize == 0) throw AssertFailure(L"element size is 0", PAL_HERE);
  // Dividing tests the product without computing it, and needs the non-zero element size
  // established above.
  if (maxCount > std::numeric_limits<std::size_t>::max() / elementSize) {
    throw AssertFailure(L"element count too large", PAL_HERE);
  }
  const std::size_t byteCount = base64Decode(text, kArrayWhitespace, elementSize * maxCount, elements);
  // Eight-byte elements with 12 decoded bytes leave a remainder of 4 and fail here, before any
  // byte order conversion.
  if (byteCount % elementSize != 0) throw StrDecodeError(1, offsetOf(text.size()), 706, kSource);
  const std::size_t count = byteCount / elementSize;
  convertByteOrder(elements, elementSize, count, byteOrder, kByteOrderNative);
  return count;
}

std::size_t base64DecodeDoubles(std::wstring_view text, int32_t byteOrder, std::size_t minCount,
                                std::size_t maxCount, double* values) {
  const std::size_t count = base64DecodeArray(text, byteOrder, sizeof(double), maxCount, values);
  if (count < minCount) throw StrDecodeError(1, offsetOf(text.size()), 631, "pal/string");
  return count;
}

bool base64DecodeDouble(std::wstring_view text, int32_t byteOrder, double& value, bool required) {
  double decoded = 0.0;
  // One double takes three groups of 3, 3 and 2 bytes. The capacity of 8 limits the count to 0 or
  // 1, and the local variable keeps `value` unchanged when the text is empty or decoding throws.
  if (base64DecodeArray(text, byteOrder, sizeof(double), 1, &decoded) == 1) {
    value = decoded;
    return true;
  }
  if (required) throw StrDecodeError(1, offsetOf(text.size()), 602, "pal/string");
  return false;
}

}  // namespace PAL
