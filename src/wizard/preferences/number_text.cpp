/*
 * Formats a number with fixed decimals, right-aligned: four characters at width 6 get two leading
 * spaces; longer text stays uncut.
 */
#include "preferences/number_text.h"

#include "pal/code_cvt.h"
#include "pal/fixed_point_text.h"

namespace wizard {

std::wstring fixedText(double value, int decimals, int width) {
  std::wstring text = PAL::fromUtf8(PAL::formatFixed(value, decimals));
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), L' ');
  return text;
}

}  // namespace wizard
