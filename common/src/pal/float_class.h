#pragma once

#include <cmath>

// Floating-point class tests.

// True for a NaN.
inline bool isNaN(double value)
{
  return std::isnan(value);
}

// -1 for negative infinity, 1 for positive infinity, 0 otherwise.
inline int isInf(double value)
{
  if (!std::isinf(value)) return 0;
  return value < 0 ? -1 : 1;
}
