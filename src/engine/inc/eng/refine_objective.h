#pragma once
// raxoeng::RefineObjective: the function that peak refinement minimises for one candidate
// and charge: the negative match score of the model at mass x0 and width |x1| + sigmaMin,
// raised by a penalty growing with the square of any violation of the mass bounds
// (z x first m/z .. z x last m/z) or of the upper width bound.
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
  static constexpr std::size_t kRecall = 16;

  struct Kept {
    double mass;
    double sigma;
    double value;
    // The match score there and its model's sum of squares (the least-squares height of the
    // model is score / sqrt(norm2)).
    double score;
    double norm2;
  };
  // The values kept, the last `capacity` of them (at most kLongRecall). A refinement asked for
  // again from the same start (its forward differences alone first, then both passes) keeps one
  // memory across both calls, long enough to hold every point of the first: the second call
  // recalls them, takes the same path to the same doubles, and evaluates only the points of its
  // central differences. The memory belongs to one candidate, charge and range, on a signal that
  // does not change in between.
  static constexpr std::size_t kLongRecall = 64;
  struct Memory {
    explicit Memory(std::size_t keep = kRecall) : capacity(keep < kLongRecall ? keep : kLongRecall) {}
    Kept kept[kLongRecall];
    std::size_t capacity;
    std::size_t count = 0;
    std::size_t next = 0;
  };

  // With `memory`, the values are kept there (and those it holds recalled); else in the
  // objective's own.
  RefineObjective(const Signal& signal, int16_t charge, double sigmaMin, double sigmaMax, Memory* memory = nullptr);

  // n must be 2. A negative or NaN violation is AssertFailure "Negative punishment".
  double value(int n, const double* x) override;

  // The value kept for the point of this mass and width (as value() takes them: the width
  // sigmaMin + |x1|), or null when the memory no longer holds it.
  static const Kept* recall(const Memory& memory, double mass, double sigma);

  // A bound on the model's least-squares height (score / sqrt(norm2), in the signal's units):
  // where the forward pass moves to a point whose model stands under it, from the
  // kBoundAfterMoves-th point it moves to on, the refinement ends there (endsHere). 0, the
  // default, never ends it.
  static constexpr int kBoundAfterMoves = 2;
  void setHeightBound(double bound) { m_heightBound = bound; }
  bool endsHere(int n, const double* x) override;

  // The largest mass modelled as it is: one signal width (times the charge) past the last m/z.
  double farMass() const { return m_massFar; }

private:
  double evaluate(double mass, double sigma, double& score, double& norm2) const;

  Memory m_own;
  Memory& m_memory;
  const Signal& m_signal;
  int16_t m_charge;
  double m_sigmaMin;
  double m_sigmaMax;
  double m_massMin;
  double m_massMax;
  double m_massFar;
  double m_heightBound = 0.0;
  int m_moves = 0;
};

}  // namespace raxoeng
