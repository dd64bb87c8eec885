#pragma once

#include <string>

namespace halvorn {

// Numbers at the start of a text, read as the C library's atof and atoi read them but
// whatever the locale: white space is passed over, a sign may stand before the digits, and
// whatever follows the number is ignored. A text that does not begin with a number gives 0.
double leadingDouble(const char* text);
int leadingInt(const char* text);

// `value` in fixed notation with `decimals` digits after the decimal point, as printf "%.Nf"
// writes it, whatever the locale.
std::string fixedText(double value, int decimals);

}  // namespace halvorn
