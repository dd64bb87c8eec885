#pragma once

#include <cstdint>
#include <string>

namespace wizard {

// The number a text starts with after leading white space, read locale-independently as the
// C library's text-to-double conversion reads it in the "C" locale; 0.0 when it starts with none.
double leadingDouble(const std::wstring& text);
double leadingDouble(const std::string& text);

// The integer a text starts with after leading white space and an optional sign, read as the C
// library's text-to-integer conversion reads it; 0 when it starts with none. Values beyond the
// 32-bit range give the nearest end of the range.
int32_t leadingInt(const std::wstring& text);

}  // namespace wizard
