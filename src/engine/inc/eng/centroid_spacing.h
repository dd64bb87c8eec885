#pragma once
// raxoeng::CentroidSpacing: the charge a centroided spectrum shows at one of its m/z values,
// read from the centroids' own spacing. An envelope of charge z lists its isotopes
// Signal::kIsotopeSpacing / z apart (1.0, 0.5, 0.33, ...), so its charge is in the centroids
// themselves, whatever width they would be uncentroided to.
//
// From the centroid at the m/z, the chain of centroids one spacing apart is followed both ways:
// each next one lies near where the one before puts it, and is at least a tenth as tall as the
// centroid at the m/z (a carpet of weak centroids makes no chain); the chain ends at the first
// isotope missing. How near is the spectrum's own: ten times the lower quartile of the
// distances from an isotope spacing of its centroid pairs (at least 0.002, since spacings
// differ a little with the elements), and at most a tenth of the spacing of the highest charge
// asked for (or of the chain's own, where finer). An exact instrument's chain thus never steps
// into a neighbouring envelope 0.015-0.04 off its spacing, and an inexact one's still forms. The charge whose chain is longest is the one
// shown: a 2+ envelope's chain at 1 holds only every other isotope, so its chain at 2 is
// longer. Of chains of equal length the more exact one wins (its steps nearer their spacing: an
// overlapping envelope of another charge lends a chain a centroid a little off), then the lower
// charge: a stray centroid half a spacing from a 1+ envelope's isotope makes a chain at 2
// through it and the next isotope, as long as the envelope's own chain at 1 where that holds
// three isotopes or more.
// Charges are followed up to twice the highest one asked for, so that an envelope of a higher
// charge is never read as one of its divisors (a 4+ envelope holds a chain at 2 as well): a
// chain longest above the highest charge asked for shows no charge that may be given.
//
// Nothing is shown (kUnknownCharge) where no centroid lies at the m/z (within a tenth of the
// spacing of the highest charge asked for), where no chain reaches a second centroid, and where
// a charge below the highest one asked for is read from a spectrum whose centroids never come
// as close as the next charge's spacing (with a tenth to spare for their m/z errors): such a
// spectrum could not have shown that next charge, so its longest chain tells nothing (an ion
// trap's unit-resolution survey lists its peaks about 0.6 apart or more, and a 2+ envelope
// there looks 1+).
//
// Nor where a chain at a multiple of the charge read, followed at three times the tolerance
// (at most a quarter of its spacing), holds more centroids (an envelope whose own steps the
// m/z errors carried just past the tolerance), nor where the spectrum's own step precision
// passes the widest tolerance (centroids off by 10 ppm or more, a dense carpet of centroids):
// its chains are of whatever lies near a step.
//
// Holds a copy of the centroids; no failures beyond those of the allocation.

#include <cstddef>
#include <cstdint>

#include "eng/spectrum.h"

namespace raxoeng {

class CentroidSpacing {
public:
  // The centroids ascend by m/z.
  explicit CentroidSpacing(const SpectrumPoints& centroids);

  // The charge (1 to `ceiling`, positive) the centroids show at `mz`, or kUnknownCharge.
  int16_t chargeAt(double mz, int16_t ceiling) const;

  // True where a centroid lies at `mz` and another, at least a tenth as tall, one spacing of a
  // charge from 1 to twice `ceiling` from it, within the loose tolerance of chargeAt's check of
  // multiples: the centroids show an envelope there, whether or not its charge.
  bool hasNeighbour(double mz, int16_t ceiling) const;

  // The smallest m/z gap between neighbouring centroids; 0 for fewer than two.
  double closest() const { return m_closest; }

private:
  struct Chain {
    int length = 1;          // centroids, the one at the m/z included
    double deviation = 0.0;  // the steps' summed distances from the spacing
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The centroid nearest `mz` within `tolerance` and at least `floor` tall, or kNone.
  std::size_t nearest(double mz, double tolerance, double floor) const;
  Chain chain(std::size_t from, double spacing, double tolerance, double floor) const;
  // How near a chain's next centroid must lie at this ceiling (see above); kept for the next call.
  double stepTolerance(int16_t ceiling) const;

  SpectrumPoints m_points;
  double m_closest = 0.0;
  mutable int16_t m_toleranceCeiling = 0;
  mutable double m_tolerance = 0.0;
  // Whether the spectrum's own step precision passes the widest tolerance (see chargeAt).
  mutable bool m_imprecise = false;
};

}  // namespace raxoeng
