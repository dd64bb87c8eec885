#pragma once
// Exact number texts of the system's text outputs: the general notation of a C++ stream
// (at most `precision` significant digits, trailing zeros dropped, the exponent form
// "1.5e+20" only when the decimal exponent is below -4 or not below the precision), in
// the classic locale, with the last digit rounded half away from zero on the exact
// binary value of the double. glibc's printf rounds exact ties to even (0.125 at two
// digits gives 0.12); the texts of the system's files round them up in magnitude (0.13),
// so every writer that must match those texts formats through these functions.
//
// NaN is written "nan" and infinities "inf" / "-inf", as a stream does.
// `precision` below 1 counts as 1, above 17 as 17. No allocation in formatGeneral.

#include <cstddef>
#include <string>

namespace PAL {

// Room that formatGeneral needs at most (sign, 17 digits, point, exponent, no terminator).
constexpr std::size_t kGeneralTextMax = 32;

// Writes the text into `out` (at least kGeneralTextMax chars) and returns its length.
std::size_t formatGeneral(double value, int precision, char* out);
// The same text as a string.
std::string generalText(double value, int precision);
std::wstring generalWText(double value, int precision);

}  // namespace PAL
