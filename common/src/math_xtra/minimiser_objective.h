#pragma once
// The function that quasiNewtonMinimise minimises.

namespace math_xtra {

// Implementations evaluate their function at the n-vector x (n as given to the minimiser)
// and return its value. They must not keep x; they may throw, and the exception then
// leaves the minimiser unchanged.
class MinimiserObjective {
public:
  virtual ~MinimiserObjective() = default;
  virtual double value(int n, const double* x) = 0;
};

}  // namespace math_xtra
