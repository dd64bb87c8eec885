/*
 * Converts between wide text and Windows-1252 one character at a time, with one 32-entry table for
 * both directions: indexed when bytes are read, searched when they are written.
 */
#include "pal/ansi_code_page.h"

#include <cstddef>

namespace PAL {
namespace {

// Characters of the bytes 0x80 to 0x9F; the others map to the same value.
const wchar_t kHighControlRow[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char toByte(wchar_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  // The index found is the distance from 0x80: the unit 0x2026 sits at index 5 and becomes 0x85. A
  // unit such as 0x0080, absent from the table, falls through to "?".
  for (int i = 0; i < 32; ++i)
    if (kHighControlRow[i] == unit) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::wstring fromAnsiCodePage(const std::string& bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    text.push_back(byte >= 0x80 && byte < 0xA0 ? kHighControlRow[byte - 0x80] : static_cast<wchar_t>(byte));
  }
  return text;
}

std::string toAnsiCodePage(const std::wstring& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    // Skipping the low half leaves the high half to give the pair's single "?".
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) ++i;
    bytes.push_back(toByte(unit));
  }
  return bytes;
}

}  // namespace PAL
