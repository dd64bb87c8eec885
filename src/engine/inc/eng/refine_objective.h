#pragma once
// raxoeng::RefineObjective: the function that peak refinement minimises for one candidate
// and charge: the negative match score of the model at mass x0 and width |x1| + sigmaMin,
// raised by a penalty growing with the square of any violation of the mass bounds
// (z x first m/z .. z x last m/z) or of the upper width bound.
//
// A mass more than the signal's own width beyond its last m/z (a step thrown far out when one
// absurd point swamps the rest) is modelled at that far bound, penalised by its own
// violation: an envelope has as many terms as its mass allows, and a model of any mass the
// minimiser reaches would cost work without end. The refined mass is kept within that bound.
//
// The value is a function of the mass and the width alone (the signal does not change while
// one candidate is refined), and the minimiser asks for some points twice (the central
// differences start from the points the forward differences took): the last kRecall values
// are kept with their mass and width, and a point asked for again gets its value back
// without a model, the same double.

#include <cstddef>
#include <cstdint>

#include "math_xtra/minimiser_objective.h"

namespace raxoeng {

class Signal;

class RefineObjective : public math_xtra::MinimiserObjective {
public:
  RefineObjective(const Signal& signal, int16_t charge, double sigmaMin, double sigmaMax);

  // n must be 2. A negative or NaN violation is AssertFailure "Negative punishment".
  double value(int n, const double* x) override;

  static constexpr std::size_t kRecall = 16;

  // The largest mass modelled as it is: one signal width (times the charge) past the last m/z.
  double farMass() const { return m_massFar; }

private:
  double evaluate(double mass, double sigma) const;

  struct Kept {
    double mass;
    double sigma;
    double value;
  };
  Kept m_kept[kRecall] = {};
  std::size_t m_keptCount = 0;
  std::size_t m_next = 0;
  const Signal& m_signal;
  int16_t m_charge;
  double m_sigmaMin;
  double m_sigmaMax;
  double m_massMin;
  double m_massMax;
  double m_massFar;
};

}  // namespace raxoeng
