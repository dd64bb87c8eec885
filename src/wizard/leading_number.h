#pragma once

#include <cstdint>
#include <string>

namespace wizard {

// The number a text starts with after leading white space, read locale-independently as the
// C library's text-to-double conversion reads it in the "C" locale; 0.0 when it starts with none.
double leadingDouble(const std::wstring& text);
double leadingDouble(const std::string& text);

// The decimal integer a text starts with after leading white space (an optional sign, then
// digits), as the C library's text-to-long conversion reads it; 0 when it starts with none.
// A number beyond the 32-bit range gives the nearest bound.
int32_t leadingInteger(const std::wstring& text);

}  // namespace wizard
