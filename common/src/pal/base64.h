#pragma once
// Base64 text of bytes and of arrays of numbers, as the engine's XML formats carry them.
//
// Alphabet "A-Za-z0-9+/" with "=" as padding. Encoding writes a line feed after every 76
// characters (every 19 groups of 3 bytes), also at the very end when the group count is a
// multiple of 19, unless the flags say kBase64NoLineBreaks; no carriage return is written.
//
// Decoding reads groups of exactly 4 characters. Before each group the characters of the
// skip set are passed over; inside a group nothing is skipped. A group with one "=" gives 2
// bytes, with two "=" 1 byte; a padded group in the middle of the text does not end
// decoding. Failures are PAL::StrDecodeError:
//   code 1 "Input buffer exhausted": fewer than 4 characters left for a group (offset: where
//          the group starts); for the array forms, a byte count that is not a whole number of
//          elements or fewer elements than the minimum (offset: the text's length);
//   code 2 "Output buffer exhausted": the group's bytes exceed the capacity left (offset: the
//          group's first character);
//   code 3 "Illegal character": a character outside the alphabet, or anything but "=" after a
//          "=" inside a group (offset: that character);
//   code 4 "Excessive padding": a third "=" in a group (offset: that "=").
// The bytes written before a failure stay in the output buffer.
//
// Byte orders are the codes of pal/byte_order.h (0 unknown and refused, 1 little-endian,
// 2 big-endian, 3 native).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace PAL {

// Flag of base64Encode and base64EncodeArray: write no line breaks.
constexpr int32_t kBase64NoLineBreaks = 1;

// Replaces `out` with the base64 text of `count` bytes. Flags other than 0 and 1 are
// AssertFailure "Unknown flag(s)".
void base64Encode(const void* bytes, std::size_t count, int32_t flags, std::wstring& out);

// Replaces `out` with the base64 text of `count` elements of `elementSize` bytes, each written
// in `byteOrder`. A count of 0 gives the empty text.
void base64EncodeArray(const void* elements, std::size_t elementSize, std::size_t count,
                       int32_t byteOrder, std::wstring& out, int32_t flags);

// Decodes `text` into at most `capacity` bytes at `bytes` (AssertFailure "bytes is NULL" when
// null), passing over the characters of `skip` between groups; returns the bytes written.
std::size_t base64Decode(std::wstring_view text, std::wstring_view skip, std::size_t capacity,
                         void* bytes);
// The same for narrow text; a byte above 127 is an illegal character (code 3).
std::size_t base64Decode(std::string_view text, std::string_view skip, std::size_t capacity,
                         void* bytes);

// Decodes at most `maxCount` elements of `elementSize` bytes written in `byteOrder`, passing
// over " \t\n\r"; returns the element count; the elements are left in native byte order.
std::size_t base64DecodeArray(std::wstring_view text, int32_t byteOrder, std::size_t elementSize,
                              std::size_t maxCount, void* elements);

// base64DecodeArray of 8-byte doubles; fewer than `minCount` elements is code 1.
std::size_t base64DecodeDoubles(std::wstring_view text, int32_t byteOrder, std::size_t minCount,
                                std::size_t maxCount, double* values);

// True when the text holds exactly one 8-byte double, stored in `value`. An empty text gives
// false, or code 1 when `required` is set; a text of more than one double is code 2.
bool base64DecodeDouble(std::wstring_view text, int32_t byteOrder, double& value, bool required);

}  // namespace PAL
