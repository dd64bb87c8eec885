#pragma once
// raxoeng::RefineObjective: the function that peak refinement minimises for one candidate
// and charge: the negative match score of the model at mass x0 and width |x1| + sigmaMin,
// raised by a penalty growing with the square of any violation of the mass bounds
// (z x first m/z .. z x last m/z) or of the upper width bound.

#include <cstdint>

#include "math_xtra/minimiser_objective.h"

namespace raxoeng {

class Signal;

class RefineObjective : public math_xtra::MinimiserObjective {
public:
  RefineObjective(const Signal& signal, int16_t charge, double sigmaMin, double sigmaMax);

  // n must be 2. A negative or NaN violation is AssertFailure "Negative punishment".
  double value(int n, const double* x) override;

private:
  const Signal& m_signal;
  int16_t m_charge;
  double m_sigmaMin;
  double m_sigmaMax;
  double m_massMin;
  double m_massMax;
};

}  // namespace raxoeng
