#pragma once
// raxoeng::CandidateCharges: the charges a candidate's own points point at, chosen before any
// fit, so that the fit refines those charges and no others. An envelope of charge z has its
// isotope peaks 1.00289 / z apart: a charge whose first neighbour spacing (above or below the
// candidate's top) holds no peak of its own is not what the data show, and its refinement (a
// few dozen models) is passed over.
//
// What is always refined: charge 1 (a lone peak, whose neighbours are lost in the noise, is
// answered by it, as the full search answers it), the charge whose matched-filter score named
// the candidate, and every charge whose spacing the points cannot resolve (closer than
// kResolvable widths at half height of the candidate's own peak, or sampled by fewer than
// kMinSteps points): the maxima cannot tell those. Where the candidate has no top above 0, or
// no width at half height within kMaxHalfWidth (a level held over a stretch, a floor), the
// data show no peak and no spacing: charge 1 and the score's charge are refined. On a grid
// whose step is more than 1 / kMinWidthSteps of the expected width at half height (10 points
// per Da for the default 0.1), the grid is too coarse to place a top or judge a neighbour:
// every charge is refined, from the position, as the fit always did.
//
// A neighbour spacing holds a peak when a point near its spot (placed from the candidate's top
// interpolated between its points) is the highest of its own neighbourhood and stands at least
// kMinShare of the candidate's top high and above the neighbourhood's lowest point: on the
// flank of a peak elsewhere a higher point is near, and a level held over a stretch (the level
// of points a profile left out) rises above nothing. Reads points only; builds no model. Used by one thread
// at a time (the fit's own).

#include <cstdint>
#include <vector>

namespace raxoeng {

class Signal;

class CandidateCharges {
public:
  // The charge spacing must span this many widths at half height to be judged.
  static constexpr double kResolvable = 1.5;
  // ... and this many points of the grid.
  static constexpr double kMinSteps = 4.0;
  // A neighbour's peak: its height as a share of the candidate's top.
  static constexpr double kMinShare = 0.03;
  // A neighbour's top lies within this many widths at half height of its spot (at least 1.5
  // points, at most a quarter of the spacing), and is the highest point within this many widths
  // (at least one point, at most a third of the spacing) on each side.
  static constexpr double kTolerance = 0.3;
  static constexpr double kRadius = 0.5;
  // The points of the grid the expected width at half height must span for the points to be
  // judged.
  static constexpr double kMinWidthSteps = 3.0;
  // The candidate's half width at half height is looked for this far (m/z) on each side.
  static constexpr double kMaxHalfWidth = 1.0;

  // What the choices saved, counted: candidates judged, and charges refined and passed over.
  struct Work {
    uint64_t candidates = 0;
    uint64_t refined = 0;
    uint64_t passed = 0;
  };

  // wanted[k] = 1 for each charge minCharge() + k of the signal the candidate at `position` is
  // to be refined at, 0 for the others. `scoreCharge` is the charge whose score named the
  // position; `sigmaExpected` the expected width (standard deviation, m/z).
  //
  // `centroids`: the signal holds centroids put on the grid, each a Gaussian of one width with
  // nothing between them, so that a spacing the points show is most likely the envelope's own.
  // The isotopes of an envelope of charge z lie every 1/z, so they show the spacings of every
  // divisor of z as well: the charges shown that divide no higher charge shown are the
  // envelope's own, and every other charge chosen (a divisor, charge 1 or the score's charge
  // shown by no spacing) is marked deferred(), to be refined only where no fit at an own
  // charge settles. Without an own charge nothing is deferred, nor is a charge whose spacing the
  // points cannot tell (a higher charge too close for the width may be the envelope's own).
  void choose(const Signal& signal, uint32_t position, int16_t scoreCharge, double sigmaExpected,
              std::vector<uint8_t>& wanted, bool centroids = false);

  // The candidate's top as the last choice measured it: its m/z (between the points) and its
  // width at half height; not found where the choice refined every charge for want of them.
  struct Top {
    bool found = false;
    double mz = 0.0;
    double fwhm = 0.0;
  };
  const Top& top() const { return m_top; }

  // Per charge of the last choice: 1 where it is refined only if no fit at a charge chosen and
  // not deferred settles (set only for centroids).
  const std::vector<uint8_t>& deferred() const { return m_deferred; }

  const Work& work() const { return m_work; }
  void resetWork() { m_work = Work(); }

private:
  Work m_work;
  Top m_top;
  std::vector<uint8_t> m_shown;
  std::vector<uint8_t> m_own;
  std::vector<uint8_t> m_judged;
  std::vector<uint8_t> m_deferred;
};

}  // namespace raxoeng
