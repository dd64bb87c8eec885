// The one text of a number in every export the engine writes (peak-list text formats, their
// titles and scan lines, mzData): the general notation of PAL::formatGeneral with the given
// significant digits, of the value held to the finite range (nan is 0, an infinity the largest
// finite value of its sign), so that no export carries inf or nan.
#pragma once

#include <cstddef>
#include <string>

#include "eng/finite_mean.h"
#include "pal/general_number_text.h"

namespace raxoeng {

// Writes the text into `out` (at least PAL::kGeneralTextMax chars) and returns its length.
inline std::size_t exportNumber(double value, int precision, char* out)
{
  return PAL::formatGeneral(finiteOrClamped(value), precision, out);
}

inline std::wstring exportNumberText(double value, int precision)
{
  return PAL::generalWText(finiteOrClamped(value), precision);
}

}  // namespace raxoeng
