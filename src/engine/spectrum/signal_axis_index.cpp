#include "eng/signal_axis_index.h"

#include "math_xtra/math_xtra.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace raxoeng {

namespace {

const double kEpsilon = std::numeric_limits<double>::epsilon();
// Buckets per point at most: an axis whose spacing varies more than that keeps no index.
const double kMaxBucketsPerPoint = 16.0;

// Bounds over |r| <= reach of the non-linear part N(r) = c_2 r^2 + c_3 r^3 + ... of P and of
// its first two derivatives.
struct NonLinearBounds {
  double value = 0.0;
  double slope = 0.0;
  double curvature = 0.0;
};

NonLinearBounds nonLinearBounds(const std::vector<double>& c, double reach)
{
  NonLinearBounds b;
  for (std::size_t k = 2; k < c.size(); ++k) {
    const double a = std::fabs(c[k]);
    const double power = std::pow(reach, static_cast<double>(k - 2));
    b.value += a * power * reach * reach;
    b.slope += static_cast<double>(k) * a * power * reach;
    b.curvature += static_cast<double>(k * (k - 1)) * a * power;
  }
  return b;
}

// What the index needs to know of the Newton inversion of a tame axis: the distance from the
// exact root within which it settles, the largest slope of P and a bound of |P| times the
// coefficient count (for Horner's rounding), all over the reach of its steps.
struct NewtonBounds {
  double settle = -1.0;
  double maxSlope = 0.0;
  double magnitude = 0.0;
};

// The inversion starts at the linear estimate r0 = (y - c_0) / c_1, which lies within
// e = max|N| / c_1 of the root r*. Where |N'| <= c_1 / 2 over the reach of the steps,
// P' lies in [m, M] = [c_1 - |N'|, c_1 + |N'|] and each step maps the error d to at most
// K d^2 with K = max|N''| / m; with K e <= 1/4 the errors shrink at every step, so that the
// steps stay within e of the root, never meet a flat or non-finite slope and settle long
// before the step limit. The last step moves by h <= 0.1, so the error before it was at most
// h M / m <= 0.3 and the error after it at most 0.09 K, plus the rounding of the steps. On a
// square-root axis P must also stay positive over the reach (the inversion reads |P|).
NewtonBounds newtonBounds(const std::vector<double>& c, bool sqrtAxis, uint32_t numPts)
{
  NewtonBounds bounds;
  if (c.size() < 2 || numPts < 2) return bounds;
  for (double value : c) {
    if (!std::isfinite(value)) return bounds;
  }
  const double c0 = c[0];
  const double c1 = c[1];
  if (!(c1 > 0.0)) return bounds;
  const double rootReach = static_cast<double>(numPts) - 1.0;
  // The linear estimate's distance from the root, with a point for its rounding and for a
  // root a rounding beyond the ends.
  const double start = nonLinearBounds(c, rootReach + 1.0).value / c1 + 1.0;
  if (!(start <= 1e9)) return bounds;
  const double reach = rootReach + start + 2.0;
  const NonLinearBounds n = nonLinearBounds(c, reach);
  if (!(n.slope <= 0.5 * c1)) return bounds;
  const double minSlope = c1 - n.slope;
  const double maxSlope = c1 + n.slope;
  const double k = n.curvature / minSlope;
  if (!(k * start <= 0.25)) return bounds;
  if (sqrtAxis && !(c0 - maxSlope * (start + 1.0) > 0.0)) return bounds;
  const double magnitude = std::fabs(c0) + c1 * reach + n.value;
  // Horner's rounding grows with the coefficient count.
  const double terms = static_cast<double>(c.size());
  const double rounding = 16.0 * terms * kEpsilon * magnitude / minSlope + 8.0 * kEpsilon * reach;
  bounds.settle = 2.0 * (0.09 * k + rounding) + 1e-12;
  bounds.maxSlope = maxSlope;
  bounds.magnitude = terms * magnitude;
  return bounds;
}

}  // namespace

void SignalAxisIndex::build(const std::vector<double>& coeffs, bool sqrtAxis, uint32_t numPts, double firstMz,
                            double lastMz, const std::function<void()>& poll)
{
  m_usable = false;
  const NewtonBounds newton = newtonBounds(coeffs, sqrtAxis, numPts);
  if (!(newton.settle >= 0.0)) return;
  if (numPts > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) - 4) return;
  if (sqrtAxis && !(firstMz > 0.0)) return;
  math_xtra::resizePolled(m_point_y, static_cast<std::size_t>(numPts) + 2, poll);
  signal_kernels::polynomialValues(coeffs.data(), coeffs.size(), 0, 0.0, m_point_y.size(), false, m_point_y.data());
  // The least spacing, in four interleaved minima (the least of them is the least of all, and a
  // spacing that is no number is passed over by each as by one).
  double least[4] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const double* y = m_point_y.data();
  const uint32_t spacings = numPts - 1;
  uint32_t i = 0;
  for (; i + 4 <= spacings; i += 4) {
    for (uint32_t lane = 0; lane < 4; ++lane) least[lane] = std::min(least[lane], y[i + lane + 1] - y[i + lane]);
  }
  for (; i < spacings; ++i) least[0] = std::min(least[0], y[i + 1] - y[i]);
  const double spacing = std::min(std::min(least[0], least[1]), std::min(least[2], least[3]));
  if (!(spacing > 0.0)) return;
  // P(i) is within 4 epsilon x magnitude of the exact value; a root further than the
  // settling distance from i moves y by at least that times the largest slope.
  m_guard = 2.0 * (newton.settle * newton.maxSlope + 4.0 * kEpsilon * newton.magnitude);
  // Buckets a little narrower than the narrowest spacing, so that a bucket widened by its
  // margin on either side still holds at most one point value. A y falls into its bucket or,
  // by the rounding of the bucket position and of the bucket bounds, within the margin beside it.
  const double width = 0.99 * spacing;
  const double yFirst = m_point_y[0];
  const double buckets = std::floor((m_point_y[numPts - 1] - yFirst) / width) + 2.0;
  if (!(buckets <= kMaxBucketsPerPoint * numPts + 64.0)) return;
  const double magnitude = std::max(std::fabs(yFirst), std::fabs(m_point_y[numPts - 1]));
  const double margin = m_guard + width * (1e-9 + 16.0 * kEpsilon * buckets) + 8.0 * kEpsilon * magnitude;
  if (!(width + 2.0 * margin < spacing)) return;
  math_xtra::resizePolled(m_floors, static_cast<std::size_t>(buckets), poll);
  math_xtra::resizePolled(m_boundaries, static_cast<std::size_t>(buckets), poll);
  // The last point below the bucket (-1 before the first).
  int64_t point = -1;
  // The bucket number as a double, counted in steps of 1.0 (exact: far below 2^53), so that no
  // conversion from the integer ties each bucket to the last.
  double bucket = 0.0;
  for (std::size_t b = 0; b < m_floors.size(); ++b, bucket += 1.0) {
    if (poll && (b & 0xFFFu) == 0) poll();
    const double lower = yFirst + bucket * width - margin;
    const double upper = yFirst + (bucket + 1.0) * width + margin;
    while (point + 1 < static_cast<int64_t>(numPts) && m_point_y[static_cast<std::size_t>(point + 1)] < lower) ++point;
    const double next = m_point_y[static_cast<std::size_t>(point + 1)];
    m_floors[b] = static_cast<int32_t>(point);
    m_boundaries[b] = next <= upper ? next : HUGE_VAL;
  }
  m_y_first = yFirst;
  m_per_bucket = 1.0 / width;
  m_sqrt_axis = sqrtAxis;
  m_num_pts = numPts;
  m_first_mz = firstMz;
  m_last_mz = lastMz;
  m_usable = true;
}

signal_kernels::AxisTable SignalAxisIndex::table() const
{
  return signal_kernels::AxisTable{m_floors.data(),
                                   m_boundaries.data(),
                                   static_cast<int64_t>(m_floors.size()) - 1,
                                   m_y_first,
                                   m_per_bucket,
                                   m_guard,
                                   m_sqrt_axis,
                                   m_first_mz,
                                   m_last_mz,
                                   static_cast<int32_t>(m_num_pts) - 1};
}

}  // namespace raxoeng
