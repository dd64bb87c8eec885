#pragma once

#include <string>

namespace PAL {

// Conversions between UTF-8 and UTF-16 code units for texts that must never fail to
// convert (file names, C library texts, catalogue texts): an ill-formed sequence becomes
// U+FFFD. Strict conversions that report errors are PAL::toUtf8 / PAL::fromUtf8.
std::wstring utf8ToWideLenient(const std::string& text);
std::string wideToUtf8Lenient(const std::wstring& text);

}  // namespace PAL
