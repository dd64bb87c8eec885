#pragma once
// Text between the parser library and the system's wide strings. The parser's 16-bit
// characters and the UTF-16 code units held in std::wstring map one to one, so these
// copies never change a unit.

#include <cstddef>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

namespace xmlu {

// The units of a NUL-terminated parser string (null gives the empty text).
std::wstring toWide(const XMLCh* text);
// The first `length` units of a parser string.
std::wstring toWide(const XMLCh* text, std::size_t length);
// A wide text as parser characters; c_str() of the result is NUL-terminated.
std::u16string toXmlCh(const std::wstring& text);

// The characters of `length` units of a parser string, as the readers' length bounds count
// them: a character beyond the Basic Multilingual Plane is two units and counts once (its
// second unit is not counted, so a pair split between two pieces of a text counts once too).
// Inline, so that a library using the parser without this one (the parser library's DOM
// reader) counts alike.
inline std::size_t characterCount(const XMLCh* text, std::size_t length)
{
  if (text == nullptr) return 0;
  std::size_t count = length;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) --count;
  }
  return count;
}

// The characters of a NUL-terminated parser string (null has none).
inline std::size_t characterCount(const XMLCh* text)
{
  if (text == nullptr) return 0;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return characterCount(text, length);
}

}  // namespace xmlu
