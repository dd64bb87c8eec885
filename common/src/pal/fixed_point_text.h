#pragma once
// Fixed-point text of a double that rounds exact ties away from zero (0.125 with two decimals
// gives "0.13", 1000.0625 with three gives "1000.063"), independent of the process locale.
// glibc's printf rounds such ties to even, so texts whose digits are fixed use this helper.
// The general notation, with the same rounding, is pal/general_number_text.h.

#include <string>

namespace PAL {

// `value` with `decimals` (0 to 17; clamped) digits after the point. NaN gives "nan",
// infinities "inf" and "-inf"; a value that rounds to zero keeps its sign only when negative
// digits remain ("-0.000" is written as "0.000").
std::string formatFixed(double value, int decimals);

}  // namespace PAL
