#pragma once
// Value conversions shared by the handlers of the engine's XML formats.
//
// List parsers: split at " \t\n\r" (empty pieces skipped), read each piece in base 10 with
// the classic locale (PAL::StrCvtError on a bad piece); a count other than `expected` is
// AssertFailure "Data value count mismatch". Room is reserved only as far as the text can
// hold values, never from the expected count alone.
// Base64 doubles: decodeBase64Doubles decodes at least `minimum` and at most `maximum`
// doubles written in `byteOrder` (1 little, 2 big, 3 native); fewer than the minimum is
// PAL::StrDecodeError code 1 with the text length as offset; on any failure the destination
// is empty. The allocation is bounded by what the text can hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace raxoeng {

void parseShortList(const std::wstring& text, std::size_t expected, std::vector<int16_t>& out);
void parseIntList(const std::wstring& text, std::size_t expected, std::vector<int32_t>& out);
void parseULongList(const std::wstring& text, std::size_t expected, std::vector<uint32_t>& out);
// Pieces beginning with a digit are read as 0 or 1, others as the words true and false.
void parseBoolList(const std::wstring& text, std::size_t expected, std::vector<bool>& out);

void decodeBase64Doubles(const std::wstring& text, int32_t byteOrder, std::size_t minimum,
                         std::size_t maximum, std::vector<double>& out);
// decodeBase64Doubles with minimum = maximum = expected, then exactly `expected` values.
void parseBase64Doubles(const std::wstring& text, int32_t byteOrder, std::size_t expected,
                        std::vector<double>& out);

// "little" or "big": this machine's byte order (AssertFailure "Unknown endian type").
std::wstring endianText();

// Accepts an XML Schema dateTime text, or raises PAL::AppError 0x80040C03 (message
// 0xC8030003 with the parser library's text); a panic of the library gives 0x80040C02
// (0xC8030002). Initialises the parser library when needed.
void checkDateTime(const std::wstring& text);

}  // namespace raxoeng
