#pragma once

#include <string>

namespace wizard {

// The text a preference field shows for `value`: `decimals` digits after the point, exact ties
// rounded away from zero (PAL::formatFixed), padded with leading blanks to at least `width`
// characters ("%2.f" of 0 is " 0").
std::wstring fixedText(double value, int decimals, int width = 0);

}  // namespace wizard
