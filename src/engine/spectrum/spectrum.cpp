#include "eng/spectrum.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <queue>
#include <utility>

#include "eng/cancel_flag.h"
#include "eng/finite_mean.h"
#include "eng/grid_ceiling.h"
#include "eng/task_cancelled_exception.h"
#include "math_xtra/math_xtra.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"

namespace raxoeng {

namespace {

const char* const kSource = "spectrum";

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

void log(const EventSocketPtr& socket, int32_t level, const PAL::Message& message)
{
  PAL::sendLog(socket, level, message);
}

// The points origin + k x step (intensity 0) of an empty grid, k counting up: the grid is built
// straight into its vector's storage, in one pass, rather than zeroed first and then written.
class GridPointIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = SpectrumPoint;
  using difference_type = std::ptrdiff_t;
  using pointer = const SpectrumPoint*;
  using reference = SpectrumPoint;

  GridPointIterator(int64_t k, double origin, double step) : m_k(k), m_origin(origin), m_step(step) {}
  SpectrumPoint operator*() const { return SpectrumPoint{m_origin + static_cast<double>(m_k) * m_step, 0.0}; }
  GridPointIterator& operator++()
  {
    ++m_k;
    return *this;
  }
  GridPointIterator operator++(int)
  {
    GridPointIterator before = *this;
    ++m_k;
    return before;
  }
  bool operator==(const GridPointIterator& other) const { return m_k == other.m_k; }
  bool operator!=(const GridPointIterator& other) const { return m_k != other.m_k; }

private:
  int64_t m_k;
  double m_origin;
  double m_step;
};

// Linear interpolation of the line through a and b at x.
double interpolate(const SpectrumPoint& a, const SpectrumPoint& b, double x)
{
  return a.intensity + (b.intensity - a.intensity) * (x - a.mz) / (b.mz - a.mz);
}

double trapezoid(double x0, double y0, double x1, double y1)
{
  return (x1 - x0) * (y0 + y1) * 0.5;
}

// The mean of two precursor m/z values: (a + b) / 2 as always, halved first where the sum
// would leave the finite range.
double midpoint(double a, double b)
{
  const double mean = (a + b) * 0.5;
  return std::isfinite(mean) ? mean : a * 0.5 + b * 0.5;
}

// A stretch between two measured points wider than this many expected peak widths (and than
// this many grid steps) is a gap: nothing was measured there, and a grid built over it holds no
// signal beyond one step from its edges.
const double kGapWidths = 4.0;
// The grid points that a grid built from a spectrum may spend on its gaps: this floor, or this
// many per measured point when that is more. A gap that would take more is not built at all:
// the grid is split there (grid state 1), so that one stray point far from the rest costs no
// more than the points measured.
const uint64_t kGapGridFloor = uint64_t(1) << 19;
const uint64_t kGapGridPerPoint = 4;

// Whether two neighbouring points share an m/z (a 32-bit reader cannot tell a fine grid apart).
bool hasRepeats(const SpectrumPoints& points)
{
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].mz == points[i - 1].mz) return true;
  }
  return false;
}

// The points with each run of equal m/z merged into one point that holds the mean of their
// intensities: samples that a 32-bit m/z rounds onto one value are one sample of the profile
// there, and a regrid (the mean over each cell) then gives a peak the area it has where no two
// samples share an m/z. A sum would count the peak's intensity once per sample sharing a value.
SpectrumPoints mergedRepeats(const SpectrumPoints& points)
{
  SpectrumPoints merged;
  merged.reserve(points.size());
  std::size_t run = 0;
  for (const SpectrumPoint& point : points) {
    if (!merged.empty() && merged.back().mz == point.mz) {
      // The running mean of the run (the plain sum could leave the finite range).
      ++run;
      merged.back().intensity += (point.intensity - merged.back().intensity) / static_cast<double>(run);
    } else {
      merged.push_back(point);
      run = 1;
    }
  }
  return merged;
}

using Stretches = std::vector<std::pair<double, double>>;

// The union of two gap records (ascending, apart): ascending, overlapping stretches joined.
Stretches joined(const Stretches& a, const Stretches& b)
{
  Stretches all;
  all.reserve(a.size() + b.size());
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all));
  Stretches out;
  out.reserve(all.size());
  for (const auto& s : all) {
    if (!out.empty() && s.first <= out.back().second) {
      out.back().second = std::max(out.back().second, s.second);
    } else {
      out.push_back(s);
    }
  }
  return out;
}

// The parts of the stretches of `a` that lie inside stretches of `b` (both ascending, apart).
Stretches within(const Stretches& a, const Stretches& b)
{
  Stretches out;
  std::size_t j = 0;
  for (const auto& s : a) {
    while (j < b.size() && b[j].second < s.first) ++j;
    for (std::size_t k = j; k < b.size() && b[k].first <= s.second; ++k) {
      const double from = std::max(s.first, b[k].first);
      const double to = std::min(s.second, b[k].second);
      if (from <= to) out.emplace_back(from, to);
    }
  }
  return out;
}

// The m/z range of a spectrum's points: [first, last], or none.
struct MzRange {
  bool empty;
  double first;
  double last;
};

MzRange rangeOf(const SpectrumPoints& points)
{
  return points.empty() ? MzRange{true, 0.0, 0.0} : MzRange{false, points.front().mz, points.back().mz};
}

// What a spectrum did not measure: its gap record, and all m/z outside its points' range (all
// of it when it has none).
Stretches notMeasured(const Stretches& record, const MzRange& range)
{
  const double infinity = std::numeric_limits<double>::infinity();
  if (range.empty) return Stretches{{-infinity, infinity}};
  Stretches outside;
  outside.emplace_back(-infinity, range.first - Spectrum::kSameMz);
  outside.emplace_back(range.last + Spectrum::kSameMz, infinity);
  return joined(record, outside);
}

// Makes `mine` the gap record of a sum: the stretches that one spectrum recorded and the other
// did not measure either. Outside the other's m/z range it measured nothing, so only the
// stretches of `mine` that reach into that range (found by bisection) are looked at and
// replaced, and those of the other all lie within it: a sum of many windows, one after another,
// costs each window its own stretches, not the whole record summed so far.
void addSummedRecord(Stretches& mine, const MzRange& myRange, const Stretches& theirs, const MzRange& theirRange)
{
  if (theirRange.empty || (mine.empty() && theirs.empty())) return;
  const double lo = theirRange.first - Spectrum::kSameMz;
  const double hi = theirRange.last + Spectrum::kSameMz;
  const auto from = std::lower_bound(mine.begin(), mine.end(), lo,
                                     [](const std::pair<double, double>& s, double mz) { return s.second < mz; });
  const auto to = std::upper_bound(from, mine.end(), hi,
                                   [](double mz, const std::pair<double, double>& s) { return mz < s.first; });
  const Stretches reaching(from, to);
  // The stretches of `mine` outside `reaching` lie outside the other's range, and so apart from
  // every stretch of the other.
  const Stretches summed = joined(within(reaching, notMeasured(theirs, theirRange)),
                                  within(theirs, notMeasured(reaching, myRange)));
  const auto at = mine.erase(from, to);
  mine.insert(at, summed.begin(), summed.end());
}

// Whether the points [from, to) (a run between two gaps) start and end at the foot of a flank:
// the first point lies below every point from it up to the run's highest (so is not the highest
// itself, unless it is the run's only point), and so does the last; or, where the flank is
// sampled finer than its noise (many points a flank, whose lowest ones rise and fall about the
// threshold they were kept above), or the run holds several peaks with lower points between
// them, the end point is not the highest and lies among the lowest quarter of the run's points.
// A profile stored without its floor keeps the runs that rise above the floor, each starting and
// ending on a flank; a window of a measured range starts and ends anywhere on its floor (as
// often above as below most of its points), or cut through a peak.
// Only the ends asked for (`wantFirst`, `wantLast`) are judged: an end not asked for is given as false,
// and the run's lower quartile is taken only when an end asked for needs it.
// `read` counts the points read.
std::pair<bool, bool> flankFeet(const SpectrumPoints& points, std::size_t from, std::size_t to, bool wantFirst,
                                bool wantLast, uint64_t& read)
{
  if (!wantFirst && !wantLast) return {false, false};
  read += to - from;
  if (to - from == 1) return {wantFirst, wantLast};
  std::size_t top = from;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (points[i].intensity > points[top].intensity) top = i;
  }
  bool first = wantFirst && top != from;
  for (std::size_t i = from + 1; i <= top && first; ++i) first = points[from].intensity < points[i].intensity;
  bool last = wantLast && top != to - 1;
  for (std::size_t i = top; i + 1 < to && last; ++i) last = points[to - 1].intensity < points[i].intensity;
  if ((wantFirst && !first && top != from) || (wantLast && !last && top != to - 1)) {
    // The lower quartile of the run's intensities.
    std::vector<double> values;
    values.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) values.push_back(points[i].intensity);
    read += to - from;
    const auto quartile = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 10);
    std::nth_element(values.begin(), quartile, values.end());
    if (wantFirst && top != from && points[from].intensity <= *quartile) first = true;
    if (wantLast && top != to - 1 && points[to - 1].intensity <= *quartile) last = true;
  }
  return {first, last};
}

// The share of the points above 0 that small counts of ions hold at a single ion, at least, for
// the counting law to judge them (ionCounts). Counts on a carpet of up to a few ions a point, or
// of envelopes of a few to some hundreds of ions, hold one in five or more of their points at one
// ion; an instrument's rounded intensities that happen to reach 1 somewhere (a floor of 5 and
// more, heights of thousands, noiseless flanks cut at whole numbers) hold a few in a hundred at
// most, and their noise is not the counting law's.
const double kSingleIonShare = 0.1;

// The unit one ion stands for when the points are counts of ions: the least intensity above 0,
// where every intensity is a whole multiple of it and, for a unit of 1, a whole number (a detector
// that gives several units per ion writes every count as that many units); 0 where they are not
// counts. A unit other than 1 is taken only where the points show counts: at least
// kSingleIonShare of them at one unit, spread as counts are (kCountSpread; points that all hold
// one value are not counts of a single ion each).
const double kWholeCountTolerance = 1e-9;

const double kCountSpread = 1.0 / 3.0;

double countUnitOf(const SpectrumPoints& points)
{
  double least = 0.0;
  for (const SpectrumPoint& p : points) {
    if (!(p.intensity >= 0.0)) return 0.0;
    if (p.intensity > 0.0 && (least == 0.0 || p.intensity < least)) least = p.intensity;
  }
  if (!(least > 0.0)) return 0.0;
  for (const SpectrumPoint& p : points) {
    if (least == 1.0) {
      if (p.intensity != std::floor(p.intensity)) return 0.0;
      continue;
    }
    const double ions = p.intensity / least;
    if (std::fabs(ions - std::round(ions)) > kWholeCountTolerance * ions) return 0.0;
  }
  if (least == 1.0) return least;
  // Counts are as spread as their law makes them, or more (a carpet and envelopes of many
  // heights): the points at one, two and three ions (n1, n2, n3) hold n1 x n3 at least
  // kCountSpread of n2 x n2 (2/3 for one Poisson law, whatever its mean; more for several). A floor
  // rounded to steps of its own (an instrument storing intensities in steps of 10) holds most of
  // its points at its level and few a step on either side: far less (0.06 for 20 +- 5 in steps of 10).
  std::size_t above = 0;
  double counts[4] = {0.0, 0.0, 0.0, 0.0};
  for (const SpectrumPoint& p : points) {
    if (p.intensity > 0.0) ++above;
    const double ions = std::round(p.intensity / least);
    if (p.intensity > 0.0 && ions <= 3.0) counts[static_cast<std::size_t>(ions)] += 1.0;
  }
  const bool spread = counts[2] > 0.0 && counts[1] * counts[3] >= kCountSpread * counts[2] * counts[2];
  return spread && counts[1] >= kSingleIonShare * static_cast<double>(above) ? least : 0.0;
}

// Whether the points are small counts of ions (countUnitOf): every intensity a whole number of
// the least above 0, a single ion.
bool smallCounts(const SpectrumPoints& points)
{
  return countUnitOf(points) > 0.0;
}

// The share of a grid point that one point as sampled must stand for (countShareOf) for the law
// of counts to judge them: on a grid that resolves the sampling, or sums a few points as sampled
// (counts sampled every 0.003 on a grid of 0.01: the ions a grid point sums are counts still, and
// no other test judged them, 89% of the peaks near no envelope). A grid point coarser than that
// averages many points, counted and left out, and the counts keep the judgement they had (their
// counting noise in the measured-points test, 0 where points were left out). A grid that sums a
// few points as sampled is judged so only where it resolves the peaks still (a step no more than
// kResolvedWidthShare of the expected peak width); a grid as coarse as the peaks (the default 10
// points per Da) judges its counts by the law only where it resolves their sampling
// (kCoarseResolvingShare), as it always did.
const double kResolvingShare = 0.25;
const double kCoarseResolvingShare = 0.5;
const double kResolvedWidthShare = 0.5;

double countShareOf(const SpectrumPoints& points, double step);

// Windows of the m/z axis in which a carpet of stray ions is looked for: kCarpetWindowSteps
// sampling steps at first, doubled up to kCarpetLongestWindow steps while kCarpetWindows windows
// remain (a few isotope envelopes wide: longer windows hold an envelope each).
const double kCarpetWindowSteps = 64.0;
const double kCarpetLongestWindow = 1024.0;
const std::size_t kCarpetWindows = 16;

// Whether the counts (one ion `unit`) stand on a carpet of stray ions: the median window of the
// m/z axis counts one ion or more. Envelopes alone, with the points between them counting none, leave most windows
// empty: the law of counts adds nothing to the points' own noise there (the measured-points
// test), and their points left out are bounded as a profile's are.
bool onACarpet(const SpectrumPoints& points, double unit)
{
  double sampling = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double spacing = points[i].mz - points[i - 1].mz;
    if (spacing > 0.0 && (sampling == 0.0 || spacing < sampling)) sampling = spacing;
  }
  if (!(sampling > 0.0)) return false;
  const double span = points.back().mz - points.front().mz;
  std::vector<double> sums;
  for (double steps = kCarpetWindowSteps; steps <= kCarpetLongestWindow; steps *= 2.0) {
    const double width = steps * sampling;
    const std::size_t windows = static_cast<std::size_t>(span / width);
    if (windows < kCarpetWindows) break;
    // More windows than twice the points: most hold none, and the median is 0.
    if (windows > 2 * points.size()) continue;
    sums.assign(windows, 0.0);
    for (const SpectrumPoint& p : points) {
      const std::size_t at = static_cast<std::size_t>((p.mz - points.front().mz) / width);
      if (at < windows) sums[at] += p.intensity;
    }
    if (math_xtra::median(sums) >= unit) return true;
  }
  return false;
}

// Whether small counts of ions of one ion `unit` (countUnitOf above 0) hold single ions as counts
// do: at least kSingleIonShare of their points above 0 at one unit.
bool holdsSingleIons(const SpectrumPoints& points, double unit)
{
  if (!(unit > 0.0)) return false;
  std::size_t above = 0;
  std::size_t single = 0;
  for (const SpectrumPoint& p : points) {
    if (p.intensity > 0.0) ++above;
    if (p.intensity > 0.0 && std::round(p.intensity / unit) == 1.0) ++single;
  }
  return static_cast<double>(single) >= kSingleIonShare * static_cast<double>(above);
}

// Whether the points are small counts of ions (smallCounts) whose single ions are common
// (holdsSingleIons), on a carpet of stray ions (onACarpet), as their law judges them on a grid of
// `step` that resolves their sampling (kResolvingShare; on a grid coarser than half the
// `expectedWidth` of a peak, kCoarseResolvingShare).
bool ionCounts(const SpectrumPoints& points, double step, double expectedWidth)
{
  const double unit = countUnitOf(points);
  const double resolving = step <= kResolvedWidthShare * expectedWidth ? kResolvingShare : kCoarseResolvingShare;
  if (!(unit > 0.0) || countShareOf(points, step) < resolving) return false;
  return holdsSingleIons(points, unit) && onACarpet(points, unit);
}

// The gaps a grid of `step` is built over (neighbours more than `gap` apart) where nothing was
// measured: [left + step, right - step]. Where the points fall to 0 on both sides, the 0 between
// is what they show. A profile stored without its floor (points at or below a threshold left
// out: most of its gaps lie between two feet of flanks) measured its gaps too, as low signal:
// none of them is recorded, and its grid holds 0 there, as a stored grid does (withLeftOutPlaces).
// judgedGaps gives the gaps as gapsOf does, and whether the points are a profile stored without its
// floor (gaps there were, and most of them lie between two feet of flanks).
struct GapsJudged {
  Stretches gaps;
  bool withoutFloor = false;
  std::size_t runs = 0;  // runs of points between gaps
  uint64_t feetRead = 0;  // points read to judge the feet of runs beside gaps
};

GapsJudged judgedGaps(const SpectrumPoints& points, double gap, double step)
{
  Stretches gaps;
  // The first point of each run of points between gaps, and the end.
  std::vector<std::size_t> runs{0};
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].mz - points[i - 1].mz > gap) runs.push_back(i);
  }
  runs.push_back(points.size());
  std::size_t atFloor = 0;
  bool previousFoot = false;
  uint64_t feetRead = 0;
  // Counts of ions leave out every point that counted none: their gaps lie between counts, low
  // signal (no ion) that was measured, whatever their runs look like (their feet are not judged).
  const bool counts = runs.size() > 2 && smallCounts(points);
  // Whether the gap before the run starting at runs[r] (r > 0) is one: not between two points at 0.
  const auto gapBefore = [&](std::size_t r) {
    return points[runs[r] - 1].intensity != 0.0 || points[runs[r]].intensity != 0.0;
  };
  for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
    // A run's feet count only beside a gap: its first beside the gap before it, when the run
    // before ends at a foot; its last beside the gap after it. A whole profile without gaps (one
    // run of every point) judges none.
    const bool before = r > 0 && gapBefore(r);
    const bool after = !counts && r + 2 < runs.size() && gapBefore(r + 1);
    const std::pair<bool, bool> feet = flankFeet(points, runs[r], runs[r + 1], before && previousFoot, after, feetRead);
    if (before) {
      gaps.emplace_back(points[runs[r] - 1].mz + step, points[runs[r]].mz - step);
      if (previousFoot && feet.first) ++atFloor;
    }
    previousFoot = feet.second;
  }
  GapsJudged judged;
  judged.runs = runs.size() - 1;
  judged.feetRead = feetRead;
  judged.withoutFloor = !gaps.empty() && (counts || 2 * atFloor >= gaps.size());
  if (!judged.withoutFloor) judged.gaps.swap(gaps);
  return judged;
}

Stretches gapsOf(const SpectrumPoints& points, double gap, double step)
{
  return judgedGaps(points, gap, step).gaps;
}

// The level of the points a profile stored without its floor left out: they lay at or below the
// threshold it was stored with (no more than its least point kept, no less than 0), and half of
// that stands for them, as the floor they were left out of (see Spectrum::leftOutLevel).
// Points that stand alone, a few to a run (a sum of centroid-like sticks), have no flanks and
// leave no floor out: their level is 0, and their gaps are what they always were.
const double kProfilePointsPerRun = 3.0;

// The least spacing above 0 of two neighbouring points (their sampling), or 0 where none is.
double leastSpacing(const SpectrumPoints& points)
{
  double sampling = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double spacing = points[i].mz - points[i - 1].mz;
    if (spacing > 0.0 && (sampling == 0.0 || spacing < sampling)) sampling = spacing;
  }
  return sampling;
}

// countShareOf for points whose least spacing is `sampling` (leastSpacing).
double countShareAt(double sampling, double step)
{
  if (!(sampling > 0.0) || !(step > 0.0)) return 1.0;
  return std::min(1.0, sampling / step);
}

// The share of a grid point of `step` that one point sampled as `points` are stands for: a grid
// point coarser than the sampling is the mean of about step / sampling points (at most 1). Small
// counts so averaged vary by their value over that number.
double countShareOf(const SpectrumPoints& points, double step)
{
  return countShareAt(leastSpacing(points), step);
}

// The grid points of `step` that lie between two points sampled every `sampling` (their least
// spacing, leastSpacing; at least 1): on a grid finer than the sampling, that many grid points
// interpolate between the same two measured points, and their deviations are one point's.
double gridPointsPerSampleAt(double sampling, double step)
{
  const double share = countShareAt(sampling, step);
  if (share < 1.0) return 1.0;
  if (!(sampling > 0.0) || !(step > 0.0)) return 1.0;
  return std::max(1.0, sampling / step);
}

// Points left out between two neighbours of a profile stored without its floor: more than
// kLeftOutSpacings of the sampling step next to them apart (the lesser of the neighbouring
// spacings on either side), and more than a peak width apart (a gap's share of it). A few points
// left out inside a flank sampled finer than its noise lay about the threshold, on the line
// between their neighbours; set lower, they would cut the flank into peaks of their own.
const double kLeftOutSpacings = 1.5;

// The floor under the threshold a profile was stored with, as the shapes of its peaks show it:
// a peak of top H on a floor F crosses the threshold T at a half-width that stands to its
// half-width at half its height above the floor, (H + F) / 2, as sqrt(ln((H - F) / (T - F)) /
// ln 2) for a bell-shaped peak, and only one floor F in [0, T) makes the two agree. Each run of
// points between places where points were left out that holds one peak (rising to one top and
// falling from it, at least kFloorShapePoints points, the top at least kFloorShapeTops times its
// ends) gives its F; the median of them is the floor, when kFloorShapeRuns runs or more give one
// (else none: -1). Peaks with heavier tails than a bell's cross the threshold wider and give a
// higher floor: the estimate errs towards the threshold. One run is enough: a sparse scan stored
// at a threshold far above its floor (a few hundred points kept, isotope envelopes whose runs
// hold more than one top) shows only one to four such runs, and half the least point kept stood
// in its grid as a plateau under which every peak of the scan was lost (no peak at all).
const std::size_t kFloorShapePoints = 5;
const double kFloorShapeTops = 4.0;
const std::size_t kFloorShapeRuns = 1;
const double kFloorBelowLevel = 0.5;

double floorUnderThreshold(const SpectrumPoints& points, double sampling)
{
  std::vector<double> floors;
  std::size_t from = 0;
  const std::size_t n = points.size();
  while (from < n) {
    std::size_t to = from + 1;
    while (to < n && !(points[to].mz - points[to - 1].mz > kLeftOutSpacings * sampling)) ++to;
    // The run [from, to): one top, rising before it and falling after it.
    const std::size_t count = to - from;
    std::size_t top = from;
    for (std::size_t i = from; i < to; ++i) {
      if (points[i].intensity > points[top].intensity) top = i;
    }
    bool single = count >= kFloorShapePoints && top > from && top + 1 < to;
    for (std::size_t i = from; single && i < top; ++i) single = points[i + 1].intensity >= points[i].intensity;
    for (std::size_t i = top; single && i + 1 < to; ++i) single = points[i + 1].intensity <= points[i].intensity;
    const double height = points[top].intensity;
    const double ends = 0.5 * (points[from].intensity + points[to - 1].intensity);
    if (single && ends > 0.0 && height >= kFloorShapeTops * ends) {
      const double crossing = 0.5 * (points[to - 1].mz - points[from].mz);
      // The half-width at `level`, between the points that cross it on either side of the top.
      const auto halfWidth = [&](double level) {
        std::size_t i = top;
        while (i > from && points[i - 1].intensity > level) --i;
        std::size_t j = top;
        while (j + 1 < to && points[j + 1].intensity > level) ++j;
        if (i == from || j + 1 == to) return 0.0;
        const SpectrumPoint& a = points[i - 1];
        const SpectrumPoint& b = points[i];
        const SpectrumPoint& c = points[j];
        const SpectrumPoint& d = points[j + 1];
        const double left = a.mz + (level - a.intensity) / (b.intensity - a.intensity) * (b.mz - a.mz);
        const double right = c.mz + (c.intensity - level) / (c.intensity - d.intensity) * (d.mz - c.mz);
        return 0.5 * (right - left);
      };
      // Above 0 where the run is wider at the threshold than a bell on the floor F gives.
      const auto excess = [&](double floor, bool& known) {
        const double half = halfWidth(0.5 * (height + floor));
        known = half > 0.0;
        if (!known) return 0.0;
        return crossing / half - std::sqrt(std::log((height - floor) / (ends - floor)) / std::log(2.0));
      };
      bool lowKnown = false;
      bool highKnown = false;
      double low = 0.0;
      double high = 0.999 * ends;
      const double atLow = excess(low, lowKnown);
      const double atHigh = excess(high, highKnown);
      if (lowKnown && highKnown) {
        if (!(atLow > 0.0)) {
          floors.push_back(0.0);
        } else if (atHigh > 0.0) {
          floors.push_back(ends);
        } else {
          for (int step = 0; step < 40; ++step) {
            const double middle = 0.5 * (low + high);
            bool known = false;
            const double at = excess(middle, known);
            if (!known) break;
            (at > 0.0 ? low : high) = middle;
          }
          floors.push_back(0.5 * (low + high));
        }
      }
    }
    from = to;
  }
  if (floors.size() < kFloorShapeRuns) return -1.0;
  return math_xtra::median(floors);
}

// A floor left out below a threshold shows its upper tail: the places where the floor rose above
// the threshold keep a point, alone or two together, amid places left out (kLoneRun points a run
// at most), while peaks keep runs of more points. Where such lone runs outnumber the others (and
// there are at least kLoneRuns of them), the floor is a normal law censored at the threshold T
// (the least point kept): the share p of its places that kept a point gives T's distance above
// its mean in spreads, a = Q^-1(p), and the mean height of the lone points above T, which is
// spread x (phi(a) / Q(a) - a) for that law, gives the spread. A lone point standing above such a
// floor by a few of its spreads is that floor, whatever the signal-to-noise ratio the noise level
// of the points kept gives it (PeakPicker::measuredSignificance). A place keeps a point in a lone
// run with the chance p (1 - p)^2 (1 + 2p), whose largest value is near p = 0.45: the share of the
// floor's places (those outside the longer runs) held by lone points is solved for p below that.
const std::size_t kLoneRun = 2;
const std::size_t kLoneRuns = 32;
const std::size_t kPieceRuns = 64;
const double kLoneShareTop = 0.45;
const double kCensoredSpreads = 1.5;

double upperTail(double a) { return 0.5 * std::erfc(a / std::sqrt(2.0)); }

// The mean and spread of a floor cut at `least`, from the points of its lone runs (`lonePoints`,
// standing `excess` above `least` in all) among `places` places of the floor; false where they
// tell none.
bool censoredEstimate(double lonePoints, double excess, double places, double least, double& mean, double& spread)
{
  if (!(lonePoints > 0.0) || !(places > lonePoints)) return false;
  const double share = lonePoints / places;
  const auto loneShare = [](double p) { return p * (1.0 - p) * (1.0 - p) * (1.0 + 2.0 * p); };
  double low = 0.0;
  double high = kLoneShareTop;
  if (share >= loneShare(high)) {
    low = high;
  } else {
    for (int step = 0; step < 60; ++step) {
      const double middle = 0.5 * (low + high);
      (loneShare(middle) < share ? low : high) = middle;
    }
  }
  const double kept = 0.5 * (low + high);
  // a = Q^-1(kept), by bisection on the upper tail of the normal law.
  double below = -8.0;
  double above = 8.0;
  for (int step = 0; step < 80; ++step) {
    const double middle = 0.5 * (below + above);
    (upperTail(middle) > kept ? below : above) = middle;
  }
  const double a = 0.5 * (below + above);
  const double mills = std::exp(-0.5 * a * a) / std::sqrt(2.0 * 3.14159265358979323846) / upperTail(a);
  const double meanExcess = excess / lonePoints;
  if (!(mills - a > 0.0) || !(meanExcess > 0.0)) return false;
  spread = meanExcess / (mills - a);
  mean = least - a * spread;
  // A floor's tail stands a fraction of the threshold above it, over a floor above 0; sticks of
  // centroided or summed data standing alone spread over decades above their least.
  return std::isfinite(spread) && std::isfinite(mean) && mean > 0.0 && meanExcess < least;
}

// The least point above 0 and the least spacing above 0 of two neighbouring points (0 where none is).
void leastPointAndSpacing(const SpectrumPoints& points, double& least, double& sampling)
{
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SpectrumPoint& p = points[i];
    if (p.intensity > 0.0 && (least == 0.0 || p.intensity < least)) least = p.intensity;
    if (i > 0) {
      const double spacing = p.mz - points[i - 1].mz;
      if (spacing > 0.0 && (sampling == 0.0 || spacing < sampling)) sampling = spacing;
    }
  }
}

Spectrum::CensoredFloor censoredFloorOf(const SpectrumPoints& points, const Spectrum::CensoredFloor& before)
{
  if (points.size() < 2) return before;
  double least = 0.0;
  double sampling = 0.0;
  leastPointAndSpacing(points, least, sampling);
  if (!(sampling > 0.0) || !(least > 0.0)) return before;
  // The runs between places left out: first point, end, lone or not.
  struct Run {
    std::size_t from;
    std::size_t to;
    bool lone;
  };
  std::vector<Run> runs;
  std::size_t loneRuns = 0;
  const std::size_t n = points.size();
  std::size_t from = 0;
  while (from < n) {
    std::size_t to = from + 1;
    while (to < n && !(points[to].mz - points[to - 1].mz > kLeftOutSpacings * sampling)) ++to;
    bool lone = to - from <= kLoneRun;
    for (std::size_t i = from; lone && i < to; ++i) lone = points[i].intensity > 0.0;
    runs.push_back(Run{from, to, lone});
    if (lone) ++loneRuns;
    from = to;
  }
  if (loneRuns < kLoneRuns || 2 * loneRuns <= runs.size()) return before;
  // The estimate over the runs [r0, r1), from the m/z lo to hi.
  const auto estimate = [&](std::size_t r0, std::size_t r1, double lo, double hi, double& mean, double& spread) {
    double lonePoints = 0.0;
    double otherPoints = 0.0;
    double excess = 0.0;
    for (std::size_t r = r0; r < r1; ++r) {
      const double count = static_cast<double>(runs[r].to - runs[r].from);
      if (runs[r].lone) {
        lonePoints += count;
        for (std::size_t i = runs[r].from; i < runs[r].to; ++i) excess += points[i].intensity - least;
      } else {
        otherPoints += count;
      }
    }
    const double places = std::floor((hi - lo) / sampling + 0.5) + 1.0 - otherPoints;
    return censoredEstimate(lonePoints, excess, places, least, mean, spread);
  };
  Spectrum::CensoredFloor floor;
  floor.threshold = least;
  if (!estimate(0, runs.size(), points.front().mz, points.back().mz, floor.mean, floor.spread)) return before;
  // A threshold less than kCensoredSpreads spreads above the floor's mean keeps much of the floor,
  // in runs as long as a peak's: that floor is judged as one stored whole.
  if (floor.threshold - floor.mean < kCensoredSpreads * floor.spread) return before;
  // A floor's spread may change along m/z: pieces of kPieceRuns lone runs each (the last takes
  // what remains) are estimated alone, each starting halfway between its first run and the run
  // before; a piece whose points tell none keeps the whole spectrum's.
  std::size_t r0 = 0;
  std::size_t lone = 0;
  std::size_t remaining = loneRuns;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].lone) {
      ++lone;
      --remaining;
    }
    const bool cut = lone >= kPieceRuns && remaining >= kPieceRuns;
    if (!cut && r + 1 < runs.size()) continue;
    const double lo = r0 == 0 ? points.front().mz : 0.5 * (points[runs[r0 - 1].to - 1].mz + points[runs[r0].from].mz);
    const double hi = r + 1 == runs.size() ? points.back().mz
                                           : 0.5 * (points[runs[r].to - 1].mz + points[runs[r + 1].from].mz);
    Spectrum::CensoredFloor::Piece piece{lo, floor.mean, floor.spread};
    double mean = 0.0;
    double spread = 0.0;
    if (estimate(r0, r + 1, lo, hi, mean, spread)) {
      piece.mean = mean;
      piece.spread = spread;
    }
    floor.pieces.push_back(piece);
    r0 = r + 1;
    lone = 0;
  }
  return floor;
}

// With `averaged`, for a grid whose points each average many points as sampled: there the level
// stands in the grid, beside and under the peaks, and where the peaks' shapes show the floor
// under the threshold lower than half the least point kept (a threshold far above the floor, as
// converters apply one), the floor they show stands for the points left out instead (no less
// than a hundredth of the least point): half the threshold stood there as a plateau ten times the
// floor's height, and took the weak fragments under it.
double leftOutLevelOf(const SpectrumPoints& points, const GapsJudged& judged, bool averaged = false,
                      bool* lowered = nullptr)
{
  if (lowered != nullptr) *lowered = false;
  // Counts of ions leave out the points that counted none, whether a run holds one ion or many.
  if (!judged.withoutFloor) return 0.0;
  if (points.size() < kProfilePointsPerRun * judged.runs && !smallCounts(points)) return 0.0;
  double least = 0.0;
  double sampling = 0.0;
  leastPointAndSpacing(points, least, sampling);
  double level = 0.5 * least;
  if (averaged && sampling > 0.0 && !smallCounts(points)) {
    const double floor = floorUnderThreshold(points, sampling);
    if (floor >= 0.0 && floor < kFloorBelowLevel * level) {
      level = std::max(floor, 0.01 * least);
      if (lowered != nullptr) *lowered = true;
    }
  }
  return level;
}


// The sampling step at each m/z of `points`: the least spacing of two neighbouring points in its
// window of kSamplingWindow Da or in any window above it (an instrument's step stays or grows with
// m/z: no step above an m/z is finer than the step there, so this never takes two points sampled
// next to each other for points apart). Where points stand alone amid places left out (a floor's
// upper tail above a threshold, a sparse carpet of counts), their neighbours' spacing is how far
// apart they stand, not the sampling's.
const double kSamplingWindow = 10.0;

class SamplingSteps {
public:
  explicit SamplingSteps(const SpectrumPoints& points)
  {
    const std::size_t n = points.size();
    if (n < 2) return;
    m_origin = points.front().mz;
    m_least.assign(static_cast<std::size_t>(std::max(0.0, (points.back().mz - m_origin) / kSamplingWindow)) + 1,
                   std::numeric_limits<double>::infinity());
    for (std::size_t i = 1; i < n; ++i) {
      const double spacing = points[i].mz - points[i - 1].mz;
      if (spacing > 0.0) {
        double& slot = m_least[windowOf(points[i - 1].mz)];
        slot = std::min(slot, spacing);
      }
    }
    for (std::size_t w = m_least.size() - 1; w > 0; --w) m_least[w - 1] = std::min(m_least[w - 1], m_least[w]);
  }
  // The step at mz (infinity where no two neighbouring points at or above it show one).
  double at(double mz) const
  {
    return m_least.empty() ? std::numeric_limits<double>::infinity() : m_least[windowOf(mz)];
  }

private:
  std::size_t windowOf(double mz) const
  {
    return std::min(m_least.size() - 1, static_cast<std::size_t>(std::max(0.0, (mz - m_origin) / kSamplingWindow)));
  }
  double m_origin = 0.0;
  std::vector<double> m_least;
};

// The points of a profile stored without its floor with the places where it left points out
// holding 0, as the profile shows them: one sampling step inside each side of every such place
// (at the middle where only one was), and one grid `step` inside each side of a stretch wider
// than `gap` between two points at 0. No line is drawn across them (between two isotopes of a
// multiply charged fragment, a valley narrower than a gap, a line stood at the threshold and its
// plateaus were fitted as broad envelopes half an isotope off the fragments), and no level stands
// in for them either: a level of half the least point kept stood, where the threshold lay far
// above the floor, as a plateau ten times the floor's height under the weak fragments, fitted as
// broad envelopes. What was left out is known only to lie between 0 and the threshold; the noise
// level and the floor under the envelopes count it at the left-out level (Spectrum::leftOutLevel),
// and a candidate is judged on the points measured (PeakPicker).
SpectrumPoints withLeftOutPlaces(const SpectrumPoints& points, double gap, double step, double level,
                                 bool extendFlanks, bool boundLonePoints, bool floorTail)
{
  SpectrumPoints result;
  result.reserve(points.size() + points.size() / 4 + 16);
  const std::size_t n = points.size();
  const SamplingSteps steps(boundLonePoints ? points : SpectrumPoints());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) {
      const SpectrumPoint& left = points[i - 1];
      const SpectrumPoint& right = points[i];
      const double spacing = right.mz - left.mz;
      double sampling = 0.0;
      if (i >= 2) sampling = left.mz - points[i - 2].mz;
      if (i + 1 < n) {
        const double next = points[i + 1].mz - right.mz;
        sampling = sampling > 0.0 ? std::min(sampling, next) : next;
      }
      // A point that stands alone (its neighbours are points kept farther off, not the points
      // sampled next to it) is bounded by the sampling step there: with its neighbours' spacing,
      // a lone point of a floor's upper tail stood as a line several Da long on each side, and
      // such lines were fitted as broad envelopes. A grid that averages many points as sampled
      // keeps the lines it had.
      // Where such points are a floor's upper tail (`floorTail`, the floor read from them), two of
      // them a few sampling steps apart left places out between them too: a line drawn across
      // (anything under a peak width, many sampling steps on a fine sampling) stood as a plateau at
      // the threshold as wide as a peak. Elsewhere (the feet of broad flanks, their noise about the
      // threshold) a line under a peak width is drawn as before.
      const double sampled = steps.at(left.mz);
      const bool lone = boundLonePoints && sampling > kLeftOutSpacings * sampled;
      if (lone) sampling = sampled;
      const bool zeros = left.intensity == 0.0 && right.intensity == 0.0;
      if (zeros) {
        if (spacing > gap) {
          result.push_back(SpectrumPoint{left.mz + step, 0.0});
          result.push_back(SpectrumPoint{right.mz - step, 0.0});
        }
      } else if (sampling > 0.0 && spacing > std::max(kLeftOutSpacings * sampling, lone && floorTail ? 0.0 : gap / kGapWidths)) {
        if (spacing > 2.0 * kLeftOutSpacings * sampling) {
          double below = sampling;
          double above = sampling;
          if (extendFlanks) {
            // Each flank goes on down past the point it was cut at, at the slope of its last two
            // points, to the level (no further than half a peak width, nor past the middle).
            const double reach = std::max(sampling, std::min(0.5 * gap / kGapWidths, 0.5 * (spacing - sampling)));
            const auto foot = [&](const SpectrumPoint& end, const SpectrumPoint& inner) {
              const double rise = inner.intensity - end.intensity;
              const double run = std::fabs(end.mz - inner.mz);
              if (!(rise > 0.0) || !(run > 0.0) || !(end.intensity > level)) return sampling;
              return std::min(reach, std::max(sampling, (end.intensity - level) * run / rise));
            };
            if (i >= 2) below = foot(left, points[i - 2]);
            if (i + 1 < n) above = foot(right, points[i + 1]);
          }
          result.push_back(SpectrumPoint{left.mz + below, level});
          result.push_back(SpectrumPoint{right.mz - above, level});
        } else {
          result.push_back(SpectrumPoint{left.mz + 0.5 * spacing, level});
        }
      } else if (spacing > gap) {
        result.push_back(SpectrumPoint{left.mz + step, level});
        result.push_back(SpectrumPoint{right.mz - step, level});
      }
    }
    result.push_back(points[i]);
  }
  return result;
}
// The m/z span of each window in which the least spacing of neighbouring counts is taken.
const double kCountSamplingWindow = 10.0;

// Counts of ions with the points that counted none left out, with each of those points that lies
// next to a count holding 0 again: one sampling step inside each side of every place where points
// were left out (at the middle where only one was). On a sparse carpet most counts stand alone,
// and their neighbours' spacing is the carpet's, not the sampling's; the sampling step at an m/z
// is taken as the least spacing of two neighbouring points in its window of kCountSamplingWindow
// or in any window above it (an instrument's step stays or grows with m/z: no step above an m/z
// is finer than the step there, so this never takes two points sampled next to each other for
// points apart). A line drawn from one lone count to the next stood, on a carpet of a few
// hundredths of an ion a point, at many times the ions counted, and was fitted as envelopes.
// Where no two neighbouring points anywhere show the step, the place is bounded as before (0 one
// grid step inside each side of a gap).
// The sampling step of counts in each window of kCountSamplingWindow from the first point's m/z
// (withCountedZeros).
std::vector<double> countSamplingOf(const SpectrumPoints& points)
{
  const std::size_t n = points.size();
  if (n < 2) return {};
  const double origin = points.front().mz;
  const std::size_t windows =
      static_cast<std::size_t>(std::max(0.0, (points.back().mz - origin) / kCountSamplingWindow)) + 1;
  const double none = std::numeric_limits<double>::infinity();
  std::vector<double> least(windows, none);
  const auto windowOf = [&](double mz) {
    return std::min(windows - 1, static_cast<std::size_t>(std::max(0.0, (mz - origin) / kCountSamplingWindow)));
  };
  for (std::size_t i = 1; i < n; ++i) {
    const double spacing = points[i].mz - points[i - 1].mz;
    if (spacing > 0.0) {
      double& slot = least[windowOf(points[i - 1].mz)];
      slot = std::min(slot, spacing);
    }
  }
  for (std::size_t w = windows - 1; w > 0; --w) least[w - 1] = std::min(least[w - 1], least[w]);
  // Nor does it grow faster than the square of the m/z (a step even in frequency, at the most): where
  // the counts above an m/z stand alone, a step no finer than the least spacing of two of them
  // (tenths of an m/z on a sparse carpet) stood for the sampling, and a line from each lone count
  // to a 0 that far away counted it many times over.
  for (std::size_t w = 1; w < windows; ++w) {
    const double growth = (origin + (static_cast<double>(w) + 0.5) * kCountSamplingWindow) /
                          (origin + (static_cast<double>(w) - 0.5) * kCountSamplingWindow);
    least[w] = std::min(least[w], least[w - 1] * growth * growth);
  }
  return least;
}

// `least` is the sampling step of each window from `origin` (countSamplingOf), taken from these
// points or from all the points of a spectrum these are a piece of.
SpectrumPoints withCountedZeros(const SpectrumPoints& points, double origin, const std::vector<double>& least,
                                double gap, double step)
{
  const std::size_t n = points.size();
  if (n < 2 || least.empty()) return points;
  const std::size_t windows = least.size();
  const auto windowOf = [&](double mz) {
    return std::min(windows - 1, static_cast<std::size_t>(std::max(0.0, (mz - origin) / kCountSamplingWindow)));
  };
  SpectrumPoints result;
  result.reserve(2 * n + 16);
  result.push_back(points[0]);
  for (std::size_t i = 1; i < n; ++i) {
    const SpectrumPoint& left = points[i - 1];
    const SpectrumPoint& right = points[i];
    const double spacing = right.mz - left.mz;
    const double sampling = least[windowOf(left.mz)];
    if (sampling < spacing && spacing > kLeftOutSpacings * sampling) {
      if (spacing > 2.0 * kLeftOutSpacings * sampling) {
        result.push_back(SpectrumPoint{left.mz + sampling, 0.0});
        result.push_back(SpectrumPoint{right.mz - sampling, 0.0});
      } else {
        result.push_back(SpectrumPoint{left.mz + 0.5 * spacing, 0.0});
      }
    } else if (!(sampling < spacing) && spacing > gap) {
      result.push_back(SpectrumPoint{left.mz + step, 0.0});
      result.push_back(SpectrumPoint{right.mz - step, 0.0});
    }
    result.push_back(right);
  }
  return result;
}

// The weight of x between the grid point `left` and the next one `step` above it, where x is
// known to lie between the two (left is the grid point at or below x): 0 to 1. The grid point
// is a product or a sum of rounded values, and at a step finer than the m/z's own precision
// allows (a point at m/z 700 regridded at 1e-5 Da) the quotient can fall just outside [0, 1]
// by more than gridWeight's tolerance: it is held to the bounds, never refused.
double cellWeight(double left, double x, double step)
{
  return std::min(1.0, std::max(0.0, (x - left) / step));
}

// Sets the cancel flag of a spectrum's operation for its duration (an inner operation keeps the
// flag of the outer one).
class CancelInUse {
public:
  CancelInUse(const CancelFlag*& slot, const CancelFlag* cancel) : m_slot(slot), m_previous(slot)
  {
    if (cancel != nullptr) m_slot = cancel;
  }
  ~CancelInUse() { m_slot = m_previous; }
  CancelInUse(const CancelInUse&) = delete;
  CancelInUse& operator=(const CancelInUse&) = delete;

private:
  const CancelFlag*& m_slot;
  const CancelFlag* m_previous;
};

}  // namespace

int approxCompare(double a, double b, double eps)
{
  int exponent = 0;
  std::frexp(std::max(std::fabs(a), std::fabs(b)), &exponent);
  const double delta = std::ldexp(eps, exponent);
  const double diff = a - b;
  if (diff > delta) return 1;
  if (diff < -delta) return -1;
  return 0;
}

double gridWeight(double left, double x, double step)
{
  const double r = (x - left) / step;
  if (r >= 0.0 && r <= 1.0) return r;
  const double d = r < 0.0 ? 0.0 : 1.0;
  if (std::fabs(r - d) <= 1e-9) return d;
  fail(L"weight out of range", __LINE__);
}

double median(std::vector<double>& values)
{
  return math_xtra::median(values);
}

Spectrum::Spectrum(PAL::SmartPtr<DsSpectrum> record, const ScanType& scanType, double precursorMz,
                   int16_t precursorCharge, const ProcOpts& options, const EventSocketPtr& socket)
    : m_points(new SpectrumPoints()), m_scanType(scanType), m_precursorMz(precursorMz),
      m_precursorCharge(precursorCharge), m_options(options)
{
  if (!record) fail(L"specp is NULL", __LINE__);
  if (record->points) m_points = record->points;
  m_format = record->formatCode;
  m_gridState = record->profileState;
  m_stepping = record->stepValue;
  m_samplingDescriptor = record->parameters;
  if (m_format == -1) fail(L"Spectrum format is unknown", __LINE__);

  SpectrumPoints& points = *m_points;
  if (!points.empty() && points.front().mz < 0.0) {
    const auto firstKept = std::find_if(points.begin(), points.end(),
                                        [](const SpectrumPoint& p) { return p.mz >= 0.0; });
    const auto removed = static_cast<uint32_t>(firstKept - points.begin());
    log(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030066).arg(removed));
    points.erase(points.begin(), firstKept);
  }

  if (m_format == 1) {
    if (m_gridState == -1 || (m_gridState == 0 && m_stepping == 0.0)) detectLinearGrid(socket);
    if (m_stepping != 0.0) {
      log(socket, PAL::LogEvent::kDebug3, PAL::Message(0x4C03001C).arg(m_stepping, 12, 'g'));
    }
  }
  if (m_format != 0 && m_gridState == -1) fail(L"Profile state unknown", __LINE__);
  log(socket, PAL::LogEvent::kDebug3, PAL::Message(0x4C03001B).arg(m_format).arg(m_gridState));
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C03001F).arg(m_precursorMz, 12, 'g').arg(m_precursorCharge));
}

void Spectrum::setPrecursor(double mz, int16_t charge)
{
  m_precursorMz = mz;
  m_precursorCharge = charge;
}

void Spectrum::replacePoints(SpectrumPoints* points, double stepping)
{
  m_points = PAL::SmartPtr<SpectrumPoints>(points);
  // Only the uncentroiding grid, built whole, knows its axis (set after this).
  m_knownGridPoints = nullptr;
  // Every grid made here (regrid, reparse, uncentroid) ascends.
  m_pointsAscend = true;
  m_format = 1;
  m_gridState = 0;
  m_stepping = stepping;
  m_samplingDescriptor.clear();
}

void Spectrum::recordUnmeasured(const std::vector<std::pair<double, double>>& gaps)
{
  if (!gaps.empty()) m_unmeasured = joined(m_unmeasured, gaps);
}

void Spectrum::recordGapsOfKept(Spectrum& other, const SpectrumPoints* mine, const SpectrumPoints* theirs)
{
  const bool mineKept = m_points.get() == mine;
  const bool theirsKept = other.m_points.get() == theirs;
  if (mineKept == theirsKept) return;
  const SpectrumPoints& rebuilt = mineKept ? *other.m_points : *m_points;
  if (!rebuilt.empty()) (mineKept ? *this : other).recordGapsWithin(rebuilt.front().mz, rebuilt.back().mz);
}

void Spectrum::recordGapsWithin(double first, double last)
{
  const SpectrumPoints& points = *m_points;
  if (points.size() < 2 || !(m_stepping > 0.0)) return;
  // The points from the last at or below the range's first m/z to the first at or above its last.
  std::size_t begin = 0;
  std::size_t end = points.size();
  if (m_pointsAscend) {
    const auto below = [](const SpectrumPoint& p, double mz) { return p.mz < mz; };
    begin = static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), first, below) - points.begin());
    if (begin > 0) --begin;
    end = static_cast<std::size_t>(std::lower_bound(points.begin() + static_cast<std::ptrdiff_t>(begin), points.end(),
                                                    last, below) - points.begin());
    end = std::min(end + 1, points.size());
  }
  const SpectrumPoints slice(points.begin() + static_cast<std::ptrdiff_t>(begin),
                             points.begin() + static_cast<std::ptrdiff_t>(end));
  recordUnmeasured(within(gapsOf(slice, gapWidth(m_stepping), m_stepping), Stretches{{first, last}}));
}

PAL::SmartPtr<Spectrum> Spectrum::part(std::size_t begin, std::size_t end, int32_t gridState, double stepping,
                                       const EventSocketPtr& socket) const
{
  const SpectrumPoints& points = *m_points;
  if (begin > end || end > points.size()) fail(L"Part out of range", __LINE__);
  PAL::SmartPtr<DsSpectrum> record(new DsSpectrum());
  record->formatCode = m_format;
  record->profileState = gridState;
  record->stepValue = stepping;
  record->points->assign(points.begin() + static_cast<std::ptrdiff_t>(begin),
                         points.begin() + static_cast<std::ptrdiff_t>(end));
  PAL::SmartPtr<Spectrum> copy(
      new Spectrum(record, m_scanType, m_precursorMz, m_precursorCharge, m_options, socket));
  if (begin < end) {
    copy->m_unmeasured = within(m_unmeasured, Stretches{{points[begin].mz, points[end - 1].mz}});
  }
  copy->m_leftOutLevel = m_leftOutLevel;
  copy->m_censoredFloor = m_censoredFloor;
  copy->m_counted = m_counted;
  copy->m_countUnit = m_countUnit;
  copy->m_ionCounted = m_ionCounted;
  copy->m_singleIonsCommon = m_singleIonsCommon;
  copy->m_countShare = m_countShare;
  copy->m_fromCentroids = m_fromCentroids;
  copy->m_gridPointsPerSample = m_gridPointsPerSample;
  return copy;
}

void Spectrum::detectLinearGrid(const EventSocketPtr& socket)
{
  if (m_format != 1) fail(L"Grid is not linear", __LINE__);
  const SpectrumPoints& points = *m_points;
  if (points.size() < 2) {
    m_gridState = 0;
    return;
  }
  double step = 0.0;
  bool warnedRepeat = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = points[i].mz - points[i - 1].mz;
    if (d == 0.0) {
      if (!warnedRepeat) log(socket, PAL::LogEvent::kWarning, PAL::Message(0xC8020012));
      warnedRepeat = true;
      continue;
    }
    if (d < 0.0) {
      throw PAL::AppError(Spectrum::kNotAscendingHresult, PAL::Message(0xC802002D), __LINE__, kSource);
    }
    if (step == 0.0) {
      step = d;
      continue;
    }
    if (approxCompare(d, step, kRelTolerance) != 0) {
      log(socket, PAL::LogEvent::kDebug3,
          PAL::Message(0x4C03001D).arg(d, 12, 'g').arg(step, 12, 'g'));
      m_gridState = 1;
      return;
    }
    step = (d + step) * 0.5;
  }
  m_stepping = step;
  m_gridState = 0;
}

double Spectrum::gridOffset() const
{
  if (m_format != 1) fail(L"Expected linear profile data", __LINE__);
  if (m_stepping == 0.0) fail(L"Stepping unknown", __LINE__);
  const SpectrumPoints& points = *m_points;
  if (points.empty()) fail(L"Spectrum empty", __LINE__);
  const std::size_t n = points.size();
  const std::size_t samples = std::min<std::size_t>(n, 21);
  std::vector<double> offsets;
  offsets.reserve(samples);
  for (std::size_t k = 0; k < samples; ++k) {
    double h = std::fmod(points[(k * n) / samples].mz, m_stepping);
    if (h > m_stepping * 0.5) h = m_stepping - h;
    offsets.push_back(std::fabs(h));
  }
  return median(offsets);
}

void Spectrum::throwIfCancelled() const
{
  if (m_cancel != nullptr && m_cancel->isSet()) throw TaskCancelledException();
}

void Spectrum::prepare(const EventSocketPtr& socket, const CancelFlag* cancel)
{
  if (m_prepared) return;
  const CancelInUse cancelInUse(m_cancel, cancel);
  throwIfCancelled();
  switch (m_format) {
  case 0:
    uncentroid(socket);
    m_fromCentroids = true;
    break;
  case 1:
    if (m_gridState == 1 && m_stepping != 0.0) {
      reparse(socket);
    } else if (m_gridState != 0) {
      regrid(socket, m_stepping, true);
    }
    break;
  case 2:
  case 3:
    if (m_gridState != 0) regrid(socket, 0.0, true);
    break;
  default:
    fail(L"Unknown spectrum format", __LINE__);
  }
  m_prepared = true;
}

void Spectrum::prepareOnGrid(const EventSocketPtr& socket, double step, const CancelFlag* cancel)
{
  const CancelInUse cancelInUse(m_cancel, cancel);
  throwIfCancelled();
  if (m_format == 0) {
    uncentroid(socket);
    m_fromCentroids = true;
  }
  regrid(socket, step, true);
  m_prepared = true;
}

void Spectrum::uncentroid(const EventSocketPtr& socket)
{
  if (m_format != 0) fail(L"Attempt to uncentroid profile data.", __LINE__);
  const double halfWidth = m_options.uncentroidingHalfWidth(m_scanType);
  const uint32_t perDa = m_options.uncentroidingPointsPerDa(m_scanType);
  const double step = 1.0 / perDa;
  const SpectrumPoints& input = *m_points;
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C030020)
          .arg(static_cast<uint32_t>(input.size()))
          .arg(halfWidth, 8, 'g')
          .arg(step, 12, 'g'));

  if (input.empty()) {
    m_format = 1;
    m_stepping = step;
    m_gridState = 0;
    m_samplingDescriptor.clear();
  } else {
    rebuildInPieces(step, 5.0 * halfWidth, [&] { uncentroidPoints(halfWidth, perDa); });
  }
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C030005).arg(static_cast<uint32_t>(m_points->size())));
  log(socket, PAL::LogEvent::kDebug3, PAL::Message(0x4C03001C).arg(m_stepping, 12, 'g'));
}

void Spectrum::uncentroidPoints(double halfWidth, uint32_t perDa)
{
  const double step = 1.0 / perDa;
  const SpectrumPoints& input = *m_points;
  {
    const double lo = input.front().mz;
    const double hi = input.back().mz;
    if (lo < 0.0) fail(L"lo_mz < 0", __LINE__);
    if (lo > hi) fail(L"lo_mz > hi_mz", __LINE__);
    const double margin = 5.0 * halfWidth;
    const double firstIndex = std::trunc(std::max(lo - margin, 0.0) * perDa);
    const double lastIndex = std::trunc((hi + margin) / step);
    const uint64_t size = GridCeiling().count(firstIndex, lastIndex, lo, hi, step);
    const int64_t first = GridCeiling::index(firstIndex);
    const double origin = static_cast<double>(first) * step;
    const int64_t last = static_cast<int64_t>(size) - 1;
    const int64_t reach = GridCeiling::index(std::trunc(margin * perDa));

    std::unique_ptr<SpectrumPoints> output(new SpectrumPoints());
    output->reserve(static_cast<std::size_t>(size));
    uint64_t turns = 0;
    const int64_t chunk = 4096;
    for (int64_t k = 0; k <= last; k += chunk) {
      const int64_t upTo = std::min(k + chunk, last + 1);
      pollCancel(turns, static_cast<uint64_t>(upTo - k));
      output->insert(output->end(), GridPointIterator(k, origin, step), GridPointIterator(upTo, origin, step));
    }
    for (const SpectrumPoint& p : input) {
      const int64_t centre = GridCeiling::index(std::trunc(p.mz * perDa + 0.5)) - first;
      const int64_t from = std::max<int64_t>(centre - reach, 0);
      const int64_t to = std::min<int64_t>(centre + reach, last);
      pollCancel(turns, 1 + static_cast<uint64_t>(std::max<int64_t>(to - from, 0)));
      for (int64_t k = from; k < to; ++k) {
        const double z = (p.mz - static_cast<double>(k + first) * step) / halfWidth;
        (*output)[k].intensity += p.intensity * std::exp(-0.5 * z * z);
      }
    }
    const SpectrumPoints* const built = output.get();
    replacePoints(output.release(), step);
    m_knownGridPoints = built;
    m_knownGridSize = built->size();
    m_knownGridOrigin = origin;
    m_knownGridStep = step;
  }
}

bool Spectrum::knownGrid(double& origin, double& step) const
{
  // The same vector, of the same size, still ending where the grid ended: nothing replaced or
  // trimmed it since (a piece of a grid built in pieces is never the spectrum's vector).
  const SpectrumPoints& points = *m_points;
  if (m_knownGridPoints == nullptr || m_knownGridPoints != &points || points.size() != m_knownGridSize) return false;
  if (points.size() < 2) return false;
  const double last = m_knownGridOrigin + static_cast<double>(points.size() - 1) * m_knownGridStep;
  if (points.front().mz != m_knownGridOrigin || points.back().mz != last) return false;
  origin = m_knownGridOrigin;
  step = m_knownGridStep;
  return true;
}

double Spectrum::gapWidth(double step) const
{
  // A grid's own points are never a gap apart: a grid coarser than the expected widths (10
  // points per Da with widths below 0.025 Da), regridded finer, keeps the line between them.
  const double sampling = m_format == 1 && m_stepping > 0.0 ? m_stepping : 0.0;
  return kGapWidths * std::max({m_options.expectedPeakWidth(), step, sampling});
}

std::vector<std::size_t> Spectrum::costlyGaps(double step, double margin) const
{
  const SpectrumPoints& points = *m_points;
  std::vector<std::size_t> splits;
  if (points.size() < 2 || !(step > 0.0)) return splits;
  // A gap split off must leave the grids of its two sides apart, margins included.
  const double wide = std::max(gapWidth(step), 2.0 * margin + 4.0 * step);
  const double budget = static_cast<double>(std::max(kGapGridFloor, kGapGridPerPoint * points.size()));
  double spent = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double width = points[i].mz - points[i - 1].mz;
    if (!(width > wide)) continue;
    const double cells = width / step;
    if (spent + cells <= budget) {
      spent += cells;
    } else {
      splits.push_back(i);
    }
  }
  return splits;
}

void Spectrum::rebuildInPieces(double step, double margin, const std::function<void()>& rebuild)
{
  const std::vector<std::size_t> splits = costlyGaps(step, margin);
  if (splits.empty()) {
    rebuild();
    return;
  }
  // Each piece is rebuilt on its own, as a spectrum of those points alone, and the grids are
  // laid side by side: nothing is built over the gaps between them.
  const PAL::SmartPtr<SpectrumPoints> whole = m_points;
  const int32_t format = m_format;
  const int32_t gridState = m_gridState;
  const double stepping = m_stepping;
  const Stretches wholeUnmeasured = m_unmeasured;
  std::unique_ptr<SpectrumPoints> pieces(new SpectrumPoints());
  // The gaps each piece's grid is built over.
  Stretches unmeasured;
  // What the counts show is judged on every point, not on a piece's (countsJudged): a piece of a
  // single point, or of a few lone counts, would otherwise decide the count share, the grid
  // points per sample and the ion counting of the whole spectrum, and bound its counts by a
  // sampling step read from its own few points.
  m_wholePoints = whole;
  m_wholeJudged = false;
  try {
    std::size_t begin = 0;
    for (std::size_t k = 0; k <= splits.size(); ++k) {
      const std::size_t end = k < splits.size() ? splits[k] : whole->size();
      m_points = PAL::SmartPtr<SpectrumPoints>(new SpectrumPoints(whole->begin() + static_cast<std::ptrdiff_t>(begin),
                                                                 whole->begin() + static_cast<std::ptrdiff_t>(end)));
      m_format = format;
      m_gridState = gridState;
      m_stepping = stepping;
      m_unmeasured.clear();
      rebuild();
      if (!pieces->empty() && !m_points->empty() && !(m_points->front().mz > pieces->back().mz)) {
        fail(L"Overlapping grid pieces", __LINE__);
      }
      pieces->insert(pieces->end(), m_points->begin(), m_points->end());
      unmeasured.insert(unmeasured.end(), m_unmeasured.begin(), m_unmeasured.end());
      begin = end;
    }
  } catch (...) {
    m_wholePoints = PAL::SmartPtr<SpectrumPoints>();
    m_wholeJudged = false;
    m_points = whole;
    m_format = format;
    m_gridState = gridState;
    m_stepping = stepping;
    m_unmeasured = wholeUnmeasured;
    throw;
  }
  m_wholePoints = PAL::SmartPtr<SpectrumPoints>();
  m_wholeJudged = false;
  replacePoints(pieces.release(), m_stepping);
  m_gridState = 1;
  m_unmeasured = joined(wholeUnmeasured, unmeasured);
}

void Spectrum::regrid(const EventSocketPtr& socket, double step, bool force)
{
  if (m_format != 1 && m_format != 2 && m_format != 3) {
    fail(L"Attempt to regrid non-profile data", __LINE__);
  }
  if (step == 0.0) step = 1.0 / m_options.regriddingPointsPerDa(m_scanType);

  if (m_format == 1 && (m_gridState == 0 || !force) && m_stepping != 0.0 && !m_points->empty() &&
      approxCompare(m_stepping, step, kRelTolerance) == 0) {
    const double offset = gridOffset();
    if (approxCompare(offset, 0.0, kRelTolerance) == 0) {
      log(socket, PAL::LogEvent::kDebug3,
          PAL::Message(0x4C030049).arg(m_stepping, 12, 'g').arg(step, 12, 'g').arg(offset, 12, 'g'));
      return;
    }
  }

  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C030021)
          .arg(static_cast<uint32_t>(m_points->size()))
          .arg(step, 12, 'g')
          .arg(m_gridState));
  if (m_points->empty()) {
    m_stepping = step;
    m_format = 1;
    m_gridState = 0;
    m_samplingDescriptor.clear();
  } else {
    rebuildInPieces(step, step, [&] { regridPoints(step); });
    // A grid point inside a stretch where nothing was measured holds no signal: the mean over
    // its cell would take in the line from a measured edge down to the 0 one step past it.
    std::size_t stretch = 0;
    for (SpectrumPoint& point : *m_points) {
      while (stretch < m_unmeasured.size() && m_unmeasured[stretch].second < point.mz) ++stretch;
      if (stretch == m_unmeasured.size()) break;
      if (point.mz >= m_unmeasured[stretch].first) point.intensity = 0.0;
    }
  }
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C030005).arg(static_cast<uint32_t>(m_points->size())));
  log(socket, PAL::LogEvent::kDebug3, PAL::Message(0x4C03001C).arg(m_stepping, 12, 'g'));
}

// Each output point at g = i x step stands for the cell [g - step/2, g + step/2]: the mean
// of the piecewise-linear input over the cell, or the input interpolated at g when no
// input point lies inside the cell.
// The unit of one ion of counts put on a grid in pieces, or summed: the least any piece or spectrum
// shows (a piece of a few counts, all of them two ions or more, shows a multiple of it).
void Spectrum::takeCountUnit(double unit)
{
  m_countUnit = m_countUnit > 0.0 ? std::min(m_countUnit, unit) : unit;
}

const Spectrum::CountsJudged& Spectrum::countsJudged(const SpectrumPoints& points, double step)
{
  if (m_wholePoints && m_wholeJudged) return m_countsJudged;
  // A spectrum rebuilt in pieces is judged on all its points (points of one m/z merged, as each
  // piece's are), once; any other on its own points.
  SpectrumPoints merged;
  const SpectrumPoints* judged = &points;
  if (m_wholePoints) {
    judged = m_wholePoints.get();
    if (hasRepeats(*judged)) {
      merged = mergedRepeats(*judged);
      judged = &merged;
    }
  }
  CountsJudged counts;
  // The sampling is read once: every rule that asks for it gets the same value.
  const double sampling = leastSpacing(*judged);
  counts.share = countShareAt(sampling, step);
  counts.gridPointsPerSample = gridPointsPerSampleAt(sampling, step);
  counts.unit = countUnitOf(*judged);
  counts.singles = holdsSingleIons(*judged, counts.unit);
  counts.law = counts.singles && ionCounts(*judged, step, m_options.expectedPeakWidth());
  if (counts.law) {
    counts.origin = judged->front().mz;
    counts.sampling = countSamplingOf(*judged);
  }
  m_countsJudged = std::move(counts);
  m_wholeJudged = static_cast<bool>(m_wholePoints);
  return m_countsJudged;
}

void Spectrum::takeCounts(const CountsJudged& counts)
{
  m_countShare = counts.share;
  m_gridPointsPerSample = counts.gridPointsPerSample;
  if (counts.unit > 0.0) {
    m_counted = true;
    takeCountUnit(counts.unit);
  }
  if (counts.law) m_ionCounted = true;
  if (counts.singles) m_singleIonsCommon = true;
}

// The floor under the threshold is read on any grid that resolves the sampling (a grid point for
// two points as sampled at most), as the lone points are bounded. Read only where a grid point
// stands for one point as sampled (a share of 0.95), points sampled every 0.005-0.0095 on the
// suited grid of 0.01 lost it, and their floor's tail gave broad envelopes again (precision about
// 90% fell to 11-13%); with two lone points held apart (withLeftOutPlaces), reading it also gives
// the most on grids a little coarser than the sampling (points 0.003 apart on a grid of 0.0033).
const double kFloorReadShare = 0.5;

void Spectrum::regridPoints(double step)
{
  // Points of one m/z are merged first: a line between two of them has no slope to interpolate.
  SpectrumPoints merged;
  const SpectrumPoints* source = m_points.get();
  if (hasRepeats(*source)) {
    merged = mergedRepeats(*source);
    source = &merged;
  }
  // Across a gap no line is drawn: the input falls to 0 one step past each edge, as a profile
  // flanked by zero points does, and the cells between hold no signal. A profile stored without
  // its floor falls to 0 where it left points out, and keeps the level that stands for them
  // aside (withLeftOutPlaces).
  const double gap = gapWidth(step);
  const GapsJudged judged = judgedGaps(*source, gap, step);
  m_gapJudgementWork += judged.feetRead;
  SpectrumPoints bounded;
  bool lowered = false;
  const CountsJudged& counts = countsJudged(*source, step);
  const double leftOut = leftOutLevelOf(*source, judged, counts.share < 0.5, &lowered);
  // Counts of ions hold 0 again next to every count where the points that counted none were left
  // out, dense carpet or sparse (withCountedZeros); other whole-numbered points that reach a
  // single unit hold 0 where points were left out (withLeftOutPlaces), as before.
  const bool counted = counts.unit > 0.0;
  const bool law = counts.law;
  if (law) bounded = withCountedZeros(*source, counts.origin, counts.sampling, gap, step);
  // A floor whose upper tail stands above the threshold as lone points left its other points out
  // (censoredFloorOf): its grid holds 0 where it left them out, as any profile stored without its
  // floor, even where the points stand too few a run for a level to stand for them. A line drawn
  // from one lone point to the next (a few tenths of a Da apart) stood as a plateau at the
  // threshold, fitted as broad envelopes.
  // On a grid that averages many points as sampled (countShareOf under 0.5) each grid point mixes
  // points kept and left out, and the floor is judged as before (kFloorReadShare).
  const bool resolving = counts.share >= 0.5;
  const bool floorRead = counts.share >= kFloorReadShare;
  const CensoredFloor censored =
      counted || !floorRead ? CensoredFloor() : censoredFloorOf(*source, CensoredFloor());
  const bool leftOutPlaces = leftOut > 0.0 || censored.spread > 0.0;
  // Its places left out were measured, as low signal: none is a gap where nothing was measured.
  const Stretches none;
  const Stretches& gaps = censored.spread > 0.0 ? none : judged.gaps;
  if (leftOutPlaces) {
    if (!law) bounded = withLeftOutPlaces(*source, gap, step, counted ? 0.0 : leftOut, lowered, resolving,
                                          censored.spread > 0.0);
    if (leftOut > 0.0) m_leftOutLevel = std::max(m_leftOutLevel, leftOut);
  }
  if (censored.spread > 0.0) m_censoredFloor = censored;
  takeCounts(counts);
  for (std::size_t i = 1; i < source->size() && !leftOutPlaces && !law; ++i) {
    const SpectrumPoint& left = (*source)[i - 1];
    const SpectrumPoint& right = (*source)[i];
    if (!(right.mz - left.mz > gap)) continue;
    if (bounded.empty()) {
      bounded.reserve(source->size() + 16);
      bounded.assign(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(i));
    }
    bounded.push_back(SpectrumPoint{left.mz + step, 0.0});
    bounded.push_back(SpectrumPoint{right.mz - step, 0.0});
    // The points up to the next gap follow below, one gap at a time.
    std::size_t next = i + 1;
    while (next < source->size() && !((*source)[next].mz - (*source)[next - 1].mz > gap)) ++next;
    bounded.insert(bounded.end(), source->begin() + static_cast<std::ptrdiff_t>(i),
                   source->begin() + static_cast<std::ptrdiff_t>(next));
    i = next - 1;
  }
  if (!bounded.empty()) source = &bounded;

  const SpectrumPoints& p = *source;
  const std::size_t n = p.size();
  const double first = p.front().mz;
  const double last = p.back().mz;
  if (first < 0.0) fail(L"first_inp_mz < 0", __LINE__);
  if (first > last) fail(L"first_inp_mz > last_inp_mz", __LINE__);
  const double beginIndex = std::trunc(first / step);
  const double endIndex = std::trunc(last / step) + 1.0;
  const uint64_t size = GridCeiling().count(beginIndex, endIndex, first, last, step);
  const int64_t begin = GridCeiling::index(beginIndex);
  const int64_t end = begin + static_cast<int64_t>(size) - 1;
  if (begin >= end) fail(L"out_start_idx >= out_end_idx", __LINE__);
  std::unique_ptr<SpectrumPoints> output(new SpectrumPoints());
  output->reserve(static_cast<std::size_t>(size));

  if (n == 1) {
    if (end != begin + 1) fail(L"Unexpected output size", __LINE__);
    const double left = static_cast<double>(begin) * step;
    const double w = cellWeight(left, p[0].mz, step);
    output->push_back(SpectrumPoint{left, (1.0 - w) * p[0].intensity});
    output->push_back(SpectrumPoint{static_cast<double>(end) * step, w * p[0].intensity});
    replacePoints(output.release(), step);
    recordUnmeasured(gaps);
    return;
  }

  // The points are written in place, at most one per grid index; the rest is cut off at the end.
  output->resize(static_cast<std::size_t>(size));
  SpectrumPoint* const out = output->data();
  std::size_t written = 0;
  const bool fewOutputs = end - begin + 1 <= 2;
  std::size_t j = 0;
  bool haveCarry = false;
  double carry = 0.0;
  uint64_t turns = 0;
  for (int64_t i = begin; i <= end; ++i) {
    pollCancel(turns);
    const double g = static_cast<double>(i) * step;
    const double lo = (static_cast<double>(i) - 0.5) * step;
    const double hi = (static_cast<double>(i) + 0.5) * step;
    if (i == begin || i == end) {
      const bool overlaps = fewOutputs ? (hi > first && lo < last) : (first <= g && g <= last);
      if (!overlaps) continue;
    }
    while (lo > p[j].mz && j < n - 1) ++j;
    while (lo < p[j].mz && j > 0) --j;
    std::size_t s = (j == n - 1) ? j : j + 1;
    while (p[s].mz > hi && s > 0) --s;
    while (p[s].mz < hi && s < n - 1) ++s;
    if (j >= s) fail(L"inp_left_idx >= inp_right_idx", __LINE__);
    if (s > n - 1) fail(L"inp_right_idx > inp_end_idx", __LINE__);

    double intensity = 0.0;
    if (s == j + 1) {
      intensity = interpolate(p[j], p[s], g);
      haveCarry = false;
    } else {
      const double a = (j == 0) ? std::max(first, lo) : lo;
      const double b = (s == n - 1) ? std::min(hi, last) : hi;
      const double va = haveCarry ? carry : interpolate(p[j], p[j + 1], a);
      const double vb = interpolate(p[s - 1], p[s], b);
      double area = trapezoid(a, va, p[j + 1].mz, p[j + 1].intensity);
      for (std::size_t k = j + 1; k + 1 < s; ++k) {
        area += trapezoid(p[k].mz, p[k].intensity, p[k + 1].mz, p[k + 1].intensity);
      }
      area += trapezoid(p[s - 1].mz, p[s - 1].intensity, b, vb);
      intensity = area / (b - a);
      carry = vb;
      haveCarry = true;
    }
    out[written++] = SpectrumPoint{g, intensity};
    j = s;
  }
  output->resize(written);
  replacePoints(output.release(), step);
  recordUnmeasured(gaps);
}

void Spectrum::reparse(const EventSocketPtr& socket)
{
  if (m_format != 1) fail(L"Not linear profile data", __LINE__);
  if (m_stepping == 0.0) fail(L"Stepping unknown", __LINE__);
  if (m_stepping <= 1e-5) fail(L"Stepping too small", __LINE__);
  if (m_gridState == 0) return;
  const SpectrumPoints& input = *m_points;
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C03002E).arg(static_cast<uint32_t>(input.size())).arg(m_stepping, 12, 'g'));

  if (input.empty()) {
    replacePoints(new SpectrumPoints(), m_stepping);
  } else {
    rebuildInPieces(m_stepping, m_options.maxPeakWidth() * 0.5 * 5.0, [&] { reparsePoints(); });
  }
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C030005).arg(static_cast<uint32_t>(m_points->size())));
}

void Spectrum::reparsePoints()
{
  const SpectrumPoints& input = *m_points;
  {
    const double margin = m_options.maxPeakWidth() * 0.5 * 5.0;
    const double start =
        std::max(0.0, std::floor((input.front().mz - margin) / m_stepping) * m_stepping);
    const double end = std::ceil((input.back().mz + margin) / m_stepping) * m_stepping;
    if (start > end) fail(L"start_mz > end_mz", __LINE__);
    if (start < 0.0) fail(L"start_mz < 0.0", __LINE__);
    const std::size_t count = static_cast<std::size_t>(GridCeiling().count(
        0.0, std::ceil((end - start) / m_stepping), input.front().mz, input.back().mz, m_stepping));
    std::unique_ptr<SpectrumPoints> grid(new SpectrumPoints(count));
    uint64_t turns = 0;
    for (std::size_t k = 0; k < count; ++k) {
      pollCancel(turns);
      (*grid)[k] = SpectrumPoint{start + k * m_stepping, 0.0};
    }

    std::size_t k = 0;
    std::size_t q = 0;
    int between = 0;
    while (k < count && q < input.size()) {
      pollCancel(turns);
      const SpectrumPoint& point = input[q];
      const double gridMz = (*grid)[k].mz;
      if (std::fabs(point.mz - gridMz) <= kSameMz) {
        (*grid)[k].intensity += point.intensity;
        ++q;
        ++k;
        between = 0;
      } else if (gridMz > point.mz) {
        if (k == 0) fail(L"Range fault", __LINE__);
        if (point.mz <= (*grid)[k - 1].mz) fail(L"Orphaned m/z", __LINE__);
        const double w = cellWeight((*grid)[k - 1].mz, point.mz, m_stepping);
        (*grid)[k - 1].intensity += (1.0 - w) * point.intensity;
        (*grid)[k].intensity += w * point.intensity;
        if (++between > 2) fail(L"Reparse limit exceeded", __LINE__);
        ++q;
      } else {
        ++k;
        between = 0;
      }
    }
    const GapsJudged judged = judgedGaps(input, gapWidth(m_stepping), m_stepping);
    m_gapJudgementWork += judged.feetRead;
    const CountsJudged& counts = countsJudged(input, m_stepping);
    m_leftOutLevel = std::max(m_leftOutLevel, leftOutLevelOf(input, judged, counts.share < 0.5));
    if (!(counts.unit > 0.0) && counts.share >= 0.5) m_censoredFloor = censoredFloorOf(input, m_censoredFloor);
    takeCounts(counts);
    replacePoints(grid.release(), m_stepping);
    recordUnmeasured(judged.gaps);
  }
}

void Spectrum::merge(PAL::SmartPtr<Spectrum> other, const EventSocketPtr& socket)
{
  if (!other) fail(L"Spectrum to merge is NULL", __LINE__);
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C03001E)
          .arg(m_format)
          .arg(m_gridState)
          .arg(static_cast<uint32_t>(m_points->size()))
          .arg(m_scanType.keyText())
          .arg(other->m_format)
          .arg(other->m_gridState)
          .arg(static_cast<uint32_t>(other->m_points->size()))
          .arg(other->m_scanType.keyText()));
  if (!m_scanType.matches(other->m_scanType)) {
    throw PAL::AppError(int32_t(0x8004084C), PAL::Message(0xC802004C), __LINE__, kSource);
  }

  if (!other->m_points->empty()) {
    if (m_points->empty()) {
      m_format = other->m_format;
      m_gridState = other->m_gridState;
      m_stepping = other->m_stepping;
      m_samplingDescriptor = other->m_samplingDescriptor;
      m_unmeasured = other->m_unmeasured;
      m_leftOutLevel = other->m_leftOutLevel;
      m_censoredFloor = other->m_censoredFloor;
      m_counted = other->m_counted;
      m_countUnit = other->m_countUnit;
      m_ionCounted = other->m_ionCounted;
      m_singleIonsCommon = other->m_singleIonsCommon;
      m_countShare = other->m_countShare;
      m_gridPointsPerSample = other->m_gridPointsPerSample;
      m_points = other->m_points;
      m_knownGridPoints = nullptr;
      m_pointsAscend = other->m_pointsAscend;
      m_prepared = false;
    } else {
      if ((m_format == 0) != (other->m_format == 0)) {
        if (m_format == 0) {
          uncentroid(socket);
        } else {
          other->uncentroid(socket);
        }
      }
      if ((m_format == 0) != (other->m_format == 0)) fail(L"Unexpected merge state", __LINE__);
      if (m_format != 0) mergeProfiles(*other, socket);
      mergeWithFallback(other, socket);
    }
  }

  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C030005).arg(static_cast<uint32_t>(m_points->size())));
  m_precursorMz = midpoint(other->m_precursorMz, m_precursorMz);
  if (m_precursorCharge != other->m_precursorCharge) m_precursorCharge = kUnknownCharge;
  log(socket, PAL::LogEvent::kDebug2,
      PAL::Message(0x4C03001F).arg(m_precursorMz, 12, 'g').arg(m_precursorCharge));
}

// Brings two profiles to one format and, for format 1, to one stepping (the coarser grid
// follows the finer one).
void Spectrum::mergeProfiles(Spectrum& other, const EventSocketPtr& socket)
{
  const SpectrumPoints* const mine = m_points.get();
  const SpectrumPoints* const theirs = other.m_points.get();
  if (m_format == 3) regrid(socket, 0.0, false);
  if (other.m_format == 3) other.regrid(socket, 0.0, false);
  if (m_format != other.m_format) {
    if (m_format == 1) {
      other.regrid(socket, m_stepping, false);
    } else if (other.m_format == 1) {
      regrid(socket, other.m_stepping, false);
    }
  }
  if (m_format != other.m_format) fail(L"Format mismatch", __LINE__);

  if (m_format == 1) {
    if (m_stepping == 0.0) regrid(socket, other.m_stepping, false);
    if (other.m_stepping == 0.0) other.regrid(socket, m_stepping, false);
    if (m_stepping == 0.0 || other.m_stepping == 0.0) fail(L"No stepping assigned", __LINE__);
    const int order = approxCompare(m_stepping, other.m_stepping, kRelTolerance);
    if (order < 0) other.regrid(socket, m_stepping, false);
    if (order > 0) regrid(socket, other.m_stepping, false);
    if (approxCompare(m_stepping, other.m_stepping, kRelTolerance) != 0) {
      fail(L"Grid stepping not equal", __LINE__);
    }
    recordGapsOfKept(other, mine, theirs);
    return;
  }
  if (m_format == 2) {
    const bool sameSampling = !m_samplingDescriptor.empty() &&
                              m_samplingDescriptor == other.m_samplingDescriptor;
    if (sameSampling) return;
    regrid(socket, 0.0, false);
    other.regrid(socket, 0.0, false);
  }
}

void Spectrum::mergeWithFallback(const PAL::SmartPtr<Spectrum>& other, const EventSocketPtr& socket)
{
  if (mergePoints(other, socket)) return;
  bool merged = false;
  if (m_format == 1) {
    bool retried = false;
    if (m_gridState == 1) {
      reparse(socket);
      retried = true;
    }
    if (other->m_gridState == 1) {
      other->reparse(socket);
      retried = true;
    }
    merged = retried && mergePoints(other, socket);
  }
  if (merged) return;
  if (m_format == 1) {
    const double step = std::min(m_stepping, other->m_stepping);
    const SpectrumPoints* const mine = m_points.get();
    const SpectrumPoints* const theirs = other->m_points.get();
    regrid(socket, step, false);
    other->regrid(socket, step, false);
    recordGapsOfKept(*other, mine, theirs);
  } else {
    regrid(socket, 0.0, false);
    other->regrid(socket, 0.0, false);
  }
  if (!mergePoints(other, socket)) fail(L"Not merged", __LINE__);
}

bool Spectrum::mergePoints(const PAL::SmartPtr<Spectrum>& otherPtr, const EventSocketPtr& socket)
{
  const Spectrum& other = *otherPtr;
  if (m_format != other.m_format) fail(L"Format mismatch", __LINE__);
  const bool profile = m_format != 0;
  const bool thisLinear = profile && m_gridState == 0;
  const bool otherLinear = profile && other.m_gridState == 0;
  bool windowActive = false;
  double window = 0.0;
  if (profile && m_gridState != 0 && other.m_gridState != 0) {
    if (m_gridState != 1 || other.m_gridState != 1) fail(L"Unexpected profile state", __LINE__);
    if (m_format == 1) {
      if (m_stepping == 0.0) fail(L"Stepping unknown", __LINE__);
      window = m_stepping * 0.5 + kSameMz;
      if (window + kSameMz >= m_stepping) fail(L"Stepping too small", __LINE__);
      windowActive = true;
    }
  }

  const SpectrumPoints& mine = *m_points;
  const SpectrumPoints& theirs = *other.m_points;
  const std::size_t reserved = mine.size() + theirs.size();
  // The walk below takes this spectrum's points one by one while they lie below the other's
  // first point by more than the distances it joins or refuses at. Where this spectrum's points
  // are known to ascend, that run (all of them, for a spectrum summed window after window) is
  // found by bisection and kept where it lies, and only the rest is walked: a sum of many
  // adjacent spectra then costs the points summed, not their square. The same points, states
  // and events as the walk from the first point.
  std::size_t kept = 0;
  if (m_pointsAscend && !mine.empty() && !theirs.empty()) {
    const double q0 = theirs[0].mz;
    const double apart = windowActive ? window : kSameMz;
    kept = static_cast<std::size_t>(
        std::partition_point(mine.begin(), mine.end(),
                             [&](const SpectrumPoint& r) { return r.mz < q0 && std::fabs(r.mz - q0) > apart; }) -
        mine.begin());
  }
  std::unique_ptr<SpectrumPoints> result(new SpectrumPoints());
  result->reserve(kept > 0 ? reserved - kept : reserved);
  std::size_t a = kept;
  std::size_t b = 0;
  uint64_t turns = 0;
  while (a < mine.size() && b < theirs.size()) {
    pollCancel(turns);
    const SpectrumPoint& r = mine[a];
    const SpectrumPoint& q = theirs[b];
    const double distance = std::fabs(r.mz - q.mz);
    if (distance <= kSameMz) {
      result->push_back(SpectrumPoint{r.mz, r.intensity + q.intensity});
      ++a;
      ++b;
    } else if (windowActive && distance <= window) {
      log(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030047).arg(r.mz, 12, 'g').arg(q.mz, 12, 'g'));
      return false;
    } else if (r.mz < q.mz) {
      if (otherLinear && b != 0) {
        log(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030048).arg(r.mz, 12, 'g').arg(q.mz, 12, 'g'));
        return false;
      }
      result->push_back(r);
      ++a;
    } else {
      if (thisLinear && a != 0) {
        log(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030048).arg(r.mz, 12, 'g').arg(q.mz, 12, 'g'));
        return false;
      }
      result->push_back(q);
      ++b;
    }
  }
  if (profile && (a == 0 || b == 0)) m_gridState = 1;
  result->insert(result->end(), mine.begin() + a, mine.end());
  result->insert(result->end(), theirs.begin() + b, theirs.end());

  const MzRange myRange = rangeOf(mine);
  const MzRange theirRange = rangeOf(theirs);
  // Whether the sum ascends: the kept run does (it is this spectrum's, known to), and so must
  // the walked rest and the step between them.
  bool ascend = kept == 0 || m_pointsAscend;
  const SpectrumPoint* previous = kept > 0 ? &mine[kept - 1] : nullptr;
  for (const SpectrumPoint& point : *result) {
    if (!ascend) break;
    if (!std::isfinite(point.mz) || (previous != nullptr && !(point.mz >= previous->mz))) ascend = false;
    previous = &point;
  }
  if (kept == 0) {
    if (result->size() < reserved) result->shrink_to_fit();
    m_points = PAL::SmartPtr<SpectrumPoints>(result.release());
  } else if (m_points.useCount() == 1) {
    // This spectrum's own points: the walked rest replaces what followed the kept run.
    m_points->resize(kept);
    m_points->insert(m_points->end(), result->begin(), result->end());
  } else {
    std::unique_ptr<SpectrumPoints> whole(new SpectrumPoints());
    whole->reserve(kept + result->size());
    whole->insert(whole->end(), mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(kept));
    whole->insert(whole->end(), result->begin(), result->end());
    m_points = PAL::SmartPtr<SpectrumPoints>(whole.release());
  }
  m_pointsAscend = ascend;
  // A sum of two point sets: a stretch one of them did not measure the other may have.
  addSummedRecord(m_unmeasured, myRange, other.m_unmeasured, theirRange);
  // Where both left points out, the sum's points left out stand at the sum of their levels.
  m_leftOutLevel += other.m_leftOutLevel;
  // The sum of two floors left out: their means add, and their spreads as independent noise do.
  // Where only one of them shows its floor, the sum's is not known.
  if (m_censoredFloor.spread > 0.0 && other.m_censoredFloor.spread > 0.0) {
    m_censoredFloor.mean += other.m_censoredFloor.mean;
    m_censoredFloor.spread = std::hypot(m_censoredFloor.spread, other.m_censoredFloor.spread);
    m_censoredFloor.threshold += other.m_censoredFloor.threshold;
    m_censoredFloor.pieces.clear();
  } else {
    m_censoredFloor = CensoredFloor();
  }
  // A sum of counts is a count.
  m_counted = m_counted && other.m_counted;
  if (other.m_countUnit > 0.0) takeCountUnit(other.m_countUnit);
  m_ionCounted = m_ionCounted && other.m_ionCounted;
  m_singleIonsCommon = m_singleIonsCommon && other.m_singleIonsCommon;
  m_countShare = std::max(m_countShare, other.m_countShare);
  m_gridPointsPerSample = std::max(m_gridPointsPerSample, other.m_gridPointsPerSample);

  if (m_gridState == 0 && other.m_gridState != 0) {
    const SpectrumPoints& merged = *m_points;
    const bool reachesOut = myRange.empty || merged.front().mz < myRange.first || merged.back().mz > myRange.last;
    if (reachesOut) m_gridState = other.m_gridState;
  }
  m_prepared = false;
  return true;
}

void Spectrum::mergeAll(const std::vector<PAL::SmartPtr<Spectrum>>& others, const CancelFlag* cancel,
                        const EventSocketPtr& socket)
{
  const CancelInUse cancelInUse(m_cancel, cancel);
  throwIfCancelled();
  if (mergeCentroids(others, socket)) return;
  for (const PAL::SmartPtr<Spectrum>& other : others) {
    throwIfCancelled();
    merge(other, socket);
  }
}

namespace {

// Whether the m/z values of `points` ascend (equal neighbours allowed) and are numbers.
bool ascending(const SpectrumPoints& points)
{
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!std::isfinite(points[i].mz)) return false;
    if (i > 0 && !(points[i].mz >= points[i - 1].mz)) return false;
  }
  return true;
}

// One point of a sum, by its spectrum (0 the first) and its place there.
struct SourcePoint {
  std::size_t source;
  std::size_t index;
};

// Points more than this apart never meet in a merge of centroids: its walk joins points
// within Spectrum::kSameMz and otherwise takes the lower first.
const double kApart = 2.0 * Spectrum::kSameMz;

}  // namespace

// Merging centroided spectra one after another walks the running sum and the next spectrum in
// step: two points within kSameMz become one (the running sum's m/z, its intensity plus the
// other's), else the lower is taken first. The walk only ever compares neighbours, so points
// that lie more than kApart from every point of another stretch never meet: the union of all
// points splits at such gaps into stretches that each sum on their own, in m/z order. Each
// stretch (mostly a point or a few) is replayed here merge by merge, which gives every point the
// same intensity sum, in the same order of additions, and the same place. One pass over all
// points in m/z order (a k-way merge) finds the stretches.
bool Spectrum::mergeCentroids(const std::vector<PAL::SmartPtr<Spectrum>>& others, const EventSocketPtr& socket)
{
  if (m_format != 0 || others.empty()) return false;
  std::vector<const SpectrumPoints*> sources{m_points.get()};
  for (const PAL::SmartPtr<Spectrum>& other : others) {
    // What merge does on its own: fails on scan types that do not match, and changes the grid
    // state where the states differ.
    if (!other || other->m_format != 0 || other->m_gridState != m_gridState ||
        !m_scanType.matches(other->m_scanType)) {
      return false;
    }
    sources.push_back(other->m_points.get());
  }
  for (const SpectrumPoints* points : sources) {
    if (!ascending(*points)) return false;
  }

  std::size_t total = 0;
  for (const SpectrumPoints* points : sources) total += points->size();
  std::unique_ptr<SpectrumPoints> result(new SpectrumPoints());
  result->reserve(total);
  // Per merge (source 1 on), the points it joined with the running sum.
  std::vector<std::size_t> joined(sources.size(), 0);

  // The next point of every source, lowest m/z first (then lowest source).
  using Cursor = std::pair<double, std::size_t>;
  std::priority_queue<Cursor, std::vector<Cursor>, std::greater<Cursor>> next;
  std::vector<std::size_t> position(sources.size(), 0);
  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (!sources[s]->empty()) next.emplace((*sources[s])[0].mz, s);
  }

  std::vector<SourcePoint> stretch;
  SpectrumPoints sum;
  SpectrumPoints merged;
  auto at = [&](const SourcePoint& p) -> const SpectrumPoint& { return (*sources[p.source])[p.index]; };
  // The stretch summed merge by merge, as the walk of mergePoints sums it.
  auto flush = [&] {
    if (stretch.size() == 1) {
      result->push_back(at(stretch.front()));
      stretch.clear();
      return;
    }
    // The points of each source in their order there.
    std::stable_sort(stretch.begin(), stretch.end(),
                     [](const SourcePoint& x, const SourcePoint& y) { return x.source < y.source; });
    sum.clear();
    std::size_t i = 0;
    while (i < stretch.size()) {
      const std::size_t source = stretch[i].source;
      std::size_t end = i;
      while (end < stretch.size() && stretch[end].source == source) ++end;
      merged.clear();
      std::size_t a = 0;
      std::size_t b = i;
      while (a < sum.size() && b < end) {
        const SpectrumPoint& r = sum[a];
        const SpectrumPoint& q = at(stretch[b]);
        if (std::fabs(r.mz - q.mz) <= kSameMz) {
          merged.push_back(SpectrumPoint{r.mz, r.intensity + q.intensity});
          ++a;
          ++b;
          if (source > 0) ++joined[source];
        } else if (r.mz < q.mz) {
          merged.push_back(r);
          ++a;
        } else {
          merged.push_back(q);
          ++b;
        }
      }
      merged.insert(merged.end(), sum.begin() + static_cast<std::ptrdiff_t>(a), sum.end());
      for (; b < end; ++b) merged.push_back(at(stretch[b]));
      sum.swap(merged);
      i = end;
    }
    result->insert(result->end(), sum.begin(), sum.end());
    stretch.clear();
  };

  double highest = 0.0;
  uint64_t turns = 0;
  while (!next.empty()) {
    pollCancel(turns);
    const std::size_t s = next.top().second;
    next.pop();
    const SpectrumPoint& point = (*sources[s])[position[s]];
    if (!stretch.empty() && point.mz - highest > kApart) flush();
    stretch.push_back(SourcePoint{s, position[s]});
    highest = point.mz;
    if (++position[s] < sources[s]->size()) next.emplace((*sources[s])[position[s]].mz, s);
  }
  if (!stretch.empty()) flush();

  // The events, stepping and grid state of the merges one after another.
  std::size_t count = sources.front()->size();
  for (std::size_t s = 1; s < sources.size(); ++s) {
    Spectrum& other = *others[s - 1];
    log(socket, PAL::LogEvent::kDebug2,
        PAL::Message(0x4C03001E)
            .arg(m_format)
            .arg(m_gridState)
            .arg(static_cast<uint32_t>(count))
            .arg(m_scanType.keyText())
            .arg(other.m_format)
            .arg(other.m_gridState)
            .arg(static_cast<uint32_t>(other.m_points->size()))
            .arg(other.m_scanType.keyText()));
    if (!other.m_points->empty()) {
      if (count == 0) {
        m_stepping = other.m_stepping;
        m_samplingDescriptor = other.m_samplingDescriptor;
      }
      count += other.m_points->size() - joined[s];
      m_prepared = false;
    }
    log(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030005).arg(static_cast<uint32_t>(count)));
    m_precursorMz = (other.m_precursorMz + m_precursorMz) * 0.5;
    if (m_precursorCharge != other.m_precursorCharge) m_precursorCharge = kUnknownCharge;
    log(socket, PAL::LogEvent::kDebug2,
        PAL::Message(0x4C03001F).arg(m_precursorMz, 12, 'g').arg(m_precursorCharge));
  }
  if (count != result->size()) fail(L"Merged point count mismatch", __LINE__);
  // Centroided data have no gap record: the sum has none either.
  m_points = PAL::SmartPtr<SpectrumPoints>(result.release());
  m_pointsAscend = false;
  return true;
}

}  // namespace raxoeng
