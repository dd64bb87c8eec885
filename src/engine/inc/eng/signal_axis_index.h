#pragma once
// raxoeng::SignalAxisIndex: a direct index from m/z to grid position for the axis of a
// raxoeng::Signal, so that the model finds the points of an isotope term without taking
// Newton steps.
//
// The signal's inversion (Signal::indexOf) takes Newton steps on P(i) = y (y = sqrt(m/z) on
// a square-root axis, m/z otherwise) from the linear estimate until a step moves by at most
// 0.1; the model only reads the floor of its result. On an axis tame enough that those steps
// provably converge to within a tiny distance delta of the exact root (P' bounded away from 0,
// P'' small, the linear estimate close: see build), the floor of the Newton result is the i
// with P(i) <= y < P(i + 1) whenever y keeps a guard distance from both values. The index
// cuts y into buckets narrower than any point spacing and holds, per bucket, the last point
// below it and the one point value inside it (if any), so that a look-up reads two values of
// one bucket; a value inside a guard (or on an axis that is not tame) is left to the Newton
// inversion. The floors are therefore exactly those of the inversion.

#include <cstdint>
#include <functional>
#include <vector>

#include "eng/signal_kernels.h"

namespace raxoeng {

class SignalAxisIndex {
public:
  // Builds the index of the axis m/z = P(i)^2 (sqrtAxis) or P(i) with P's coefficients
  // (lowest order first) over numPts points from firstMz to lastMz. An axis whose inversion
  // cannot be shown to settle near the exact root leaves the index unusable (usable() false).
  // `poll`, when given, is called every 4096 buckets and may throw (a cancel).
  void build(const std::vector<double>& coeffs, bool sqrtAxis, uint32_t numPts, double firstMz, double lastMz,
             const std::function<void()>& poll = std::function<void()>());
  bool usable() const { return m_usable; }
  // The index as the look-up kernels read it (only while usable and unchanged).
  signal_kernels::AxisTable table() const;
  // P(i) for i = 0..numPts + 1 by signal_kernels::polynomialValues while usable, else null.
  const double* pointValues() const { return m_usable ? m_point_y.data() : nullptr; }

private:
  bool m_usable = false;
  bool m_sqrt_axis = true;
  uint32_t m_num_pts = 0;
  double m_first_mz = 0.0;
  double m_last_mz = 0.0;
  double m_y_first = 0.0;
  double m_per_bucket = 0.0;
  double m_guard = 0.0;
  // P(i) for i = 0..numPts + 1, from which the buckets are built.
  std::vector<double> m_point_y;
  // Per bucket b (y from m_y_first + b / m_per_bucket, widened by a margin either side): the
  // last point below it (-1 before the first) and the point value inside it, or infinity.
  std::vector<int32_t> m_floors;
  std::vector<double> m_boundaries;
};

}  // namespace raxoeng
