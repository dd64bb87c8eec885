// The charges a candidate's points point at (see eng/candidate_charges.h).
#include "eng/candidate_charges.h"

#include <algorithm>
#include <cmath>

#include "eng/signal.h"

namespace raxoeng {

namespace {

// The first point at or above mz, and the last at or below it, of the ascending m/z values.
std::size_t firstAtOrAbove(const double* mz, std::size_t n, double value)
{
  return static_cast<std::size_t>(std::lower_bound(mz, mz + n, value) - mz);
}

std::ptrdiff_t lastAtOrBelow(const double* mz, std::size_t n, double value)
{
  return static_cast<std::ptrdiff_t>(std::upper_bound(mz, mz + n, value) - mz) - 1;
}

// The m/z where the values fall to `half` walking from `top` by `dir` (-1 or +1), interpolated
// between the points about it; NaN when they do not within `reach` m/z or the signal ends.
double halfHeightMz(const double* y, const double* mz, std::size_t n, std::size_t top, int dir, double half,
                    double reach)
{
  std::ptrdiff_t i = static_cast<std::ptrdiff_t>(top);
  for (;;) {
    const std::ptrdiff_t next = i + dir;
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(n)) return std::nan("");
    if (std::fabs(mz[next] - mz[top]) > reach) return std::nan("");
    if (y[next] <= half) {
      const double span = y[i] - y[next];
      const double share = span > 0.0 ? (y[i] - half) / span : 0.0;
      return mz[i] + share * (mz[next] - mz[i]);
    }
    i = next;
  }
}

}  // namespace

void CandidateCharges::choose(const Signal& signal, uint32_t position, int16_t scoreCharge, double sigmaExpected,
                              std::vector<uint8_t>& wanted, bool centroids)
{
  const int16_t minZ = signal.minCharge();
  const int16_t maxZ = signal.maxCharge();
  const std::size_t count = static_cast<std::size_t>(maxZ - minZ + 1);
  wanted.assign(count, 1);
  m_deferred.assign(count, 0);
  m_own.assign(count, 0);
  m_top = Top();
  ++m_work.candidates;
  struct Tally {
    Work& work;
    const std::vector<uint8_t>& wanted;
    ~Tally()
    {
      for (uint8_t w : wanted) ++(w ? work.refined : work.passed);
    }
  } tally{m_work, wanted};

  const std::size_t n = signal.numPts();
  if (count < 2 || n < 3 || position >= n) return;
  const double* y = signal.full().data();
  const double* mz = signal.pointMz();
  // A grid too coarse for the expected width tells neither tops nor spacings.
  const double gridStep = position + 1 < n ? mz[position + 1] - mz[position] : mz[position] - mz[position - 1];
  if (!(gridStep > 0.0) || sigmaExpected / Signal::kSigmaPerFwhm < kMinWidthSteps * gridStep) return;

  // The candidate's top: the highest point within 1.5 expected widths of the position.
  const double reach = std::max(1.5 * sigmaExpected, 0.0);
  const std::size_t lo = firstAtOrAbove(mz, n, mz[position] - reach);
  const std::ptrdiff_t hiSigned = lastAtOrBelow(mz, n, mz[position] + reach);
  if (hiSigned < static_cast<std::ptrdiff_t>(lo)) return;
  const std::size_t hi = static_cast<std::size_t>(hiSigned);
  std::size_t top = lo;
  for (std::size_t i = lo + 1; i <= hi; ++i) {
    if (y[i] > y[top]) top = i;
  }
  // No top above 0, or none that falls to half its height within kMaxHalfWidth on each side (a
  // level held over a stretch, a floor): no peak, and no spacing, is seen; charge 1 and the
  // score's charge are refined.
  auto noPeak = [&] {
    for (std::size_t k = 0; k < count; ++k) {
      const int16_t z = static_cast<int16_t>(minZ + static_cast<int16_t>(k));
      wanted[k] = z == 1 || z == scoreCharge ? 1 : 0;
    }
  };
  const double height = y[top];
  if (!(height > 0.0) || !std::isfinite(height)) return noPeak();

  // Its width at half height.
  const double left = halfHeightMz(y, mz, n, top, -1, 0.5 * height, kMaxHalfWidth);
  const double right = halfHeightMz(y, mz, n, top, +1, 0.5 * height, kMaxHalfWidth);
  if (std::isnan(left) || std::isnan(right)) return noPeak();
  const double fwhm = right - left;
  if (!(fwhm > 0.0)) return noPeak();
  const std::size_t stepAt = top + 1 < n ? top : top - 1;
  const double step = mz[stepAt + 1] - mz[stepAt];
  if (!(step > 0.0)) return;

  // The top's m/z between the points: the vertex of the parabola through the top and its
  // neighbours, so that the neighbours' spots are placed to a fraction of a step.
  double topMz = mz[top];
  if (top > 0 && top + 1 < n) {
    const double curve = y[top - 1] - 2.0 * height + y[top + 1];
    if (curve < 0.0) {
      const double shift = 0.5 * (y[top - 1] - y[top + 1]) / curve;
      if (std::fabs(shift) <= 1.0) topMz += shift * (shift < 0.0 ? mz[top] - mz[top - 1] : mz[top + 1] - mz[top]);
    }
  }

  m_top = Top{true, topMz, fwhm};

  const double threshold = kMinShare * height;
  // Whether a point within `tolerance` of `centre` is the top of its own neighbourhood of
  // `radius` points on each side, standing at least `threshold` high and above the
  // neighbourhood's lowest point.
  auto peakAt = [&](double centre, double tolerance, std::size_t radius) {
    const std::size_t a = firstAtOrAbove(mz, n, centre - tolerance);
    const std::ptrdiff_t b = lastAtOrBelow(mz, n, centre + tolerance);
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(a); i <= b; ++i) {
      const double value = y[i];
      if (!(value > 0.0 && value >= threshold)) continue;
      const std::size_t from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, i - static_cast<std::ptrdiff_t>(radius)));
      const std::size_t to = std::min(n - 1, static_cast<std::size_t>(i) + radius);
      bool highest = true;
      double lowest = value;
      for (std::size_t j = from; j <= to && highest; ++j) {
        highest = !(y[j] > value);
        lowest = std::min(lowest, y[j]);
      }
      // A top of its own rises above its neighbourhood: a plateau (a level held over a stretch
      // left out) is no peak.
      if (highest && value - lowest >= threshold) return true;
    }
    return false;
  };

  // The charges whose spacing the points show (judged ones only).
  std::vector<uint8_t>& shown = m_shown;
  shown.assign(count, 0);
  // The charges whose spacing the points can tell: one they cannot (too close for the width)
  // may be the envelope's own, and never waits for another.
  std::vector<uint8_t>& judged = m_judged;
  judged.assign(count, 0);
  for (std::size_t k = 0; k < count; ++k) {
    const int16_t z = static_cast<int16_t>(minZ + static_cast<int16_t>(k));
    const bool always = z == 1 || z == scoreCharge;
    if (always && !centroids) continue;
    const double spacing = Signal::kIsotopeSpacing / z;
    if (spacing < kResolvable * fwhm || spacing < kMinSteps * step) continue;
    judged[k] = 1;
    const double tolerance = std::min(std::max(kTolerance * fwhm, 1.5 * step), 0.25 * spacing);
    const std::size_t radius =
        static_cast<std::size_t>(std::ceil(std::min(std::max(kRadius * fwhm, step), spacing / 3.0) / step));
    if (peakAt(topMz + spacing, tolerance, radius) || peakAt(topMz - spacing, tolerance, radius)) {
      shown[k] = 1;
      continue;
    }
    if (!always) wanted[k] = 0;
  }
  if (!centroids) return;
  // The charges shown whose spacing is no divisor of a higher charge's shown: the envelope's
  // own, most likely (the isotopes of an envelope of charge z lie every 1/z, so they show the
  // spacings of every divisor of z as well). The other charges refined wait for them.
  bool anyOwn = false;
  for (std::size_t k = 0; k < count; ++k) {
    if (shown[k] == 0) continue;
    const int32_t z = minZ + static_cast<int32_t>(k);
    bool divisor = false;
    for (std::size_t m = k + 1; m < count && !divisor; ++m) {
      divisor = shown[m] != 0 && (minZ + static_cast<int32_t>(m)) % z == 0;
    }
    if (!divisor) {
      m_own[k] = 1;
      anyOwn = true;
    }
  }
  if (!anyOwn) return;
  for (std::size_t k = 0; k < count; ++k) m_deferred[k] = wanted[k] != 0 && m_own[k] == 0 && judged[k] != 0 ? 1 : 0;
}

}  // namespace raxoeng
