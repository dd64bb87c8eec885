#pragma once

#include <cstdint>
#include <limits>

namespace ZDAL::NTB {

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0).
inline int32_t TruncatedIndex(double value)
{
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace ZDAL::NTB
