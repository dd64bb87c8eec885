#pragma once

#include <charconv>
#include <string>

namespace halvorn {

// Numbers at the start of a text, read as the C library's atof and atoi read them but
// whatever the locale: white space is passed over, a sign may stand before the digits, and
// whatever follows the number is ignored. A text that does not begin with a number gives 0.
double leadingDouble(const char* text);
int leadingInt(const char* text);
// As leadingDouble, but false (and `value` 0) when the number at the start is not finite:
// NaN, an infinity, or too large for a double ("1e400").
bool leadingFiniteDouble(const char* text, double& value);
// As leadingFiniteDouble, but also false (and `value` 0) when no number begins the text, for a
// reader that keeps a line it cannot use as it stands instead of taking 0 from it.
bool leadingNumber(const char* text, double& value);

// std::from_chars of a decimal number (chars_format::general), except that a number too
// small in magnitude for `value` (an underflow such as "1e-400") reads as 0 of its sign, as
// strtod reads it, instead of failing: it is a finite number. One too large still fails with
// result_out_of_range.
std::from_chars_result readDecimal(const char* first, const char* last, double& value);
std::from_chars_result readDecimal(const char* first, const char* last, float& value);

// `value` in fixed notation with `decimals` digits after the decimal point, as printf "%.Nf"
// writes it, whatever the locale.
std::string fixedText(double value, int decimals);

}  // namespace halvorn
