#include "eng/centroid_spacing.h"

#include <algorithm>
#include <cmath>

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

CentroidSpacing::Chain CentroidSpacing::chain(std::size_t from, double spacing, double floor) const
{
  Chain result;
  const double tolerance = kSpacingTolerance * spacing;
  for (const double direction : {1.0, -1.0}) {
    std::size_t at = from;
    for (;;) {
      const std::size_t next = nearest(m_points[at].mz + direction * spacing, tolerance, floor);
      if (next == kNone || next == at) break;
      ++result.length;
      at = next;
    }
  }
  return result;
}

int16_t CentroidSpacing::chargeAt(double mz, int16_t ceiling) const
{
  if (ceiling < 1) return kUnknownCharge;
  const std::size_t at = nearest(mz, kSpacingTolerance * spacingOf(ceiling), 0.0);
  if (at == kNone) return kUnknownCharge;
  const double floor = kChainFloor * m_points[at].intensity;

  int best = 0;
  Chain bestChain;
  const int highest = std::min(2 * static_cast<int>(ceiling), kMaxChainCharge);
  for (int charge = 1; charge <= highest; ++charge) {
    const Chain c = chain(at, spacingOf(charge), floor);
    if (c.length < 2) continue;
    // Of equal chains the lower charge: a stray centroid between two isotopes of an envelope
    // makes a chain at a multiple of its charge as long as its own, never longer.
    if (best == 0 || c.length > bestChain.length) {
      best = charge;
      bestChain = c;
    }
  }
  if (best == 0 || best > ceiling) return kUnknownCharge;
  // A spectrum whose centroids never come as close as the next charge's spacing could not have
  // shown that charge in place of this one.
  if (best < ceiling && m_closest > (1.0 + kSpacingTolerance) * spacingOf(best + 1)) return kUnknownCharge;
  return static_cast<int16_t>(best);
}

}  // namespace raxoeng
