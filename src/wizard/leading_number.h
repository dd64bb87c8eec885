#pragma once

#include <string>

namespace wizard {

// The number a text starts with after leading white space, read locale-independently as the
// C library's text-to-double conversion reads it in the "C" locale; 0.0 when it starts with none.
double leadingDouble(const std::wstring& text);
double leadingDouble(const std::string& text);

}  // namespace wizard
