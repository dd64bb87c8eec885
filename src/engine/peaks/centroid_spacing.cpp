#include "eng/centroid_spacing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "eng/signal.h"

namespace raxoeng {

namespace {

// A centroid stands at an isotope spacing within this share of the spacing (centroids carry
// the m/z errors of the instrument and its converter).
const double kSpacingTolerance = 0.1;
// A chain member is at least this share of the centroid at the m/z asked for.
const double kChainFloor = 0.1;
// The highest charge the chains are followed to.
const int kMaxChainCharge = 40;
// The spectrum's own step precision: a tolerance of this many times the lower quartile of its
// centroids' distances from an isotope spacing (of the pairs within the widest tolerance), never
// finer than kFinestTolerance (isotope spacings differ a little with the elements) and never
// coarser than the widest; the quartile of at least kMinSteps pairs.
const double kQuartileFactor = 10.0;
const double kFinestTolerance = 0.002;
const std::size_t kMinSteps = 8;
// Chains whose summed deviations from their spacing differ by less than this (in m/z) are
// equally exact.
const double kEquallyExact = 1e-4;
// A chain at a multiple of the charge read is followed again at this many times the step
// tolerance, at most this share of its spacing (see chargeAt).
const double kLooseFactor = 3.0;
const double kLooseShare = 0.25;

double spacingOf(int charge)
{
  return Signal::kIsotopeSpacing / charge;
}

}  // namespace

CentroidSpacing::CentroidSpacing(const SpectrumPoints& centroids) : m_points(centroids)
{
  for (std::size_t i = 1; i < m_points.size(); ++i) {
    const double gap = m_points[i].mz - m_points[i - 1].mz;
    if (i == 1 || gap < m_closest) m_closest = gap;
  }
}

std::size_t CentroidSpacing::nearest(double mz, double tolerance, double floor) const
{
  auto first = std::lower_bound(m_points.begin(), m_points.end(), mz - tolerance,
                                [](const DsPoint& p, double value) { return p.mz < value; });
  std::size_t best = kNone;
  double bestDistance = 0.0;
  for (auto it = first; it != m_points.end() && it->mz <= mz + tolerance; ++it) {
    if (it->intensity < floor) continue;
    const double distance = std::fabs(it->mz - mz);
    if (best == kNone || distance < bestDistance) {
      best = static_cast<std::size_t>(it - m_points.begin());
      bestDistance = distance;
    }
  }
  return best;
}

CentroidSpacing::Chain CentroidSpacing::chain(std::size_t from, double spacing, double tolerance, double floor) const
{
  Chain result;
  for (const double direction : {1.0, -1.0}) {
    std::size_t at = from;
    for (;;) {
      const std::size_t next = nearest(m_points[at].mz + direction * spacing, tolerance, floor);
      if (next == kNone || next == at) break;
      ++result.length;
      result.deviation += std::fabs(std::fabs(m_points[next].mz - m_points[at].mz) - spacing);
      at = next;
    }
  }
  return result;
}

double CentroidSpacing::stepTolerance(int16_t ceiling) const
{
  if (ceiling == m_toleranceCeiling) return m_tolerance;
  const double widest = kSpacingTolerance * spacingOf(ceiling);
  std::vector<double> deviations;
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    for (int charge = 1; charge <= ceiling; ++charge) {
      const std::size_t j = nearest(m_points[i].mz + spacingOf(charge), widest, 0.0);
      if (j != kNone) deviations.push_back(std::fabs(m_points[j].mz - m_points[i].mz - spacingOf(charge)));
    }
  }
  double tolerance = widest;
  m_imprecise = false;
  if (deviations.size() >= kMinSteps) {
    auto quartile = deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 4);
    std::nth_element(deviations.begin(), quartile, deviations.end());
    tolerance = std::min(widest, std::max(kFinestTolerance, kQuartileFactor * *quartile));
    m_imprecise = kQuartileFactor * *quartile >= widest;
  }
  m_toleranceCeiling = ceiling;
  m_tolerance = tolerance;
  return tolerance;
}

int16_t CentroidSpacing::chargeAt(double mz, int16_t ceiling) const
{
  if (ceiling < 1) return kUnknownCharge;
  // The precursor m/z is matched within the widest tolerance; the chains' steps within the
  // spectrum's own precision.
  const std::size_t at = nearest(mz, kSpacingTolerance * spacingOf(ceiling), 0.0);
  const double tolerance = stepTolerance(ceiling);
  if (at == kNone) return kUnknownCharge;
  // A spectrum whose own step precision passes the widest tolerance (centroids off by 10-20
  // ppm, or a dense carpet of centroids whose pairs lie anywhere) makes chains of whatever lies
  // near a step: its spacing tells nothing.
  if (m_imprecise) return kUnknownCharge;
  const double floor = kChainFloor * m_points[at].intensity;

  int best = 0;
  Chain bestChain;
  const int highest = std::min(2 * static_cast<int>(ceiling), kMaxChainCharge);
  for (int charge = 1; charge <= highest; ++charge) {
    const Chain c = chain(at, spacingOf(charge), std::min(tolerance, kSpacingTolerance * spacingOf(charge)), floor);
    if (c.length < 2) continue;
    // Of equal chains the more exact one (an envelope of another charge overlapping this one
    // lends a chain a centroid off its spacing), then the lower charge: a stray centroid
    // between two isotopes of an envelope makes a chain at a multiple of its charge as long as
    // its own, never longer.
    if (best == 0 || c.length > bestChain.length ||
        (c.length == bestChain.length && c.deviation < bestChain.deviation - kEquallyExact)) {
      best = charge;
      bestChain = c;
    }
  }
  if (best == 0 || best > ceiling) return kUnknownCharge;
  // A spectrum whose centroids never come as close as the next charge's spacing could not have
  // shown that charge in place of this one.
  if (best < ceiling && m_closest > (1.0 + kSpacingTolerance) * spacingOf(best + 1)) return kUnknownCharge;
  // An envelope of a multiple of the charge read whose own steps the m/z errors carried just
  // past the tolerance (a chain at 1 through a 2+ envelope's even isotopes, its odd ones 0.035
  // off) shows its chain at that multiple a little more loosely: longer there, the spacing
  // tells nothing.
  for (int multiple = 2 * best; multiple <= highest; multiple += best) {
    const double loose = std::min(kLooseFactor * tolerance, kLooseShare * spacingOf(multiple));
    if (chain(at, spacingOf(multiple), loose, floor).length > bestChain.length) return kUnknownCharge;
  }
  return static_cast<int16_t>(best);
}

bool CentroidSpacing::hasNeighbour(double mz, int16_t ceiling) const
{
  if (ceiling < 1) return false;
  const std::size_t at = nearest(mz, kSpacingTolerance * spacingOf(ceiling), 0.0);
  if (at == kNone) return false;
  const double tolerance = stepTolerance(ceiling);
  const double floor = kChainFloor * m_points[at].intensity;
  const int highest = std::min(2 * static_cast<int>(ceiling), kMaxChainCharge);
  for (int charge = 1; charge <= highest; ++charge) {
    const double loose = std::min(kLooseFactor * tolerance, kLooseShare * spacingOf(charge));
    for (const double direction : {1.0, -1.0}) {
      const std::size_t next = nearest(m_points[at].mz + direction * spacingOf(charge), loose, floor);
      if (next != kNone && next != at) return true;
    }
  }
  return false;
}

}  // namespace raxoeng
