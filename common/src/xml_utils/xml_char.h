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

}  // namespace xmlu
