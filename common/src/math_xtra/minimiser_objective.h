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
  // Asked by the forward pass at each point it moved to (x, evaluated before): true ends the
  // minimisation there, at that point, without the passes left. A bound for a search whose end
  // can no longer matter; by default the minimisation runs on.
  virtual bool endsHere(int n, const double* x)
  {
    static_cast<void>(n);
    static_cast<void>(x);
    return false;
  }
};

}  // namespace math_xtra
