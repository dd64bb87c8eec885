#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace ZDAL::NTB {

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0).
inline int32_t TruncatedIndex(double value)
{
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Each fractional index truncated toward zero.
inline void TruncatedIndices(const std::vector<double>& fractional, std::vector<int32_t>& indices)
{
  indices.resize(fractional.size());
  for (size_t j = 0; j < fractional.size(); ++j) indices[j] = TruncatedIndex(fractional[j]);
}

}  // namespace ZDAL::NTB
