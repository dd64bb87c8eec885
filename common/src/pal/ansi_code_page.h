#pragma once
// Conversion between wide text (UTF-16 code units) and the ANSI code page in which the search
// server's scripts read and write text: Windows-1252. No C library locale is consulted.

#include <string>

namespace PAL {

// Windows-1252 bytes to wide text. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the control characters of the same value.
std::wstring fromAnsiCodePage(const std::string& bytes);

// Wide text to Windows-1252 bytes; a character the code page cannot represent (a surrogate
// pair counts as one character) becomes "?".
std::string toAnsiCodePage(const std::wstring& text);

}  // namespace PAL
