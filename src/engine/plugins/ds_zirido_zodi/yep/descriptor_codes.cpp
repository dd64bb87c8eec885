#include "yep/descriptor_codes.h"

namespace ZDAL::AIDA::YEP {

namespace {

// The value truncated toward zero when the result lies in 0..highest, else 255.
int codeOf(double value, int highest)
{
  if (!(value > -1.0 && value < highest + 1.0)) return kUnknownDescriptorCode;
  return static_cast<int>(value);
}

}  // namespace

int PolarityCode(double value, bool addHalf) { return codeOf(addHalf ? value + 0.5 : value, 1); }

int ScanModeCode(double value) { return codeOf(value + 0.5, 3); }

}  // namespace ZDAL::AIDA::YEP
