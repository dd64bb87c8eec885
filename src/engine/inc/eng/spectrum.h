#pragma once
// raxoeng::Spectrum: the engine's working copy of one scan's spectrum, with the operations
// that bring it onto an even (linear) m/z grid before peak detection.
//
// Formats: 0 centroided, 1 profile on a linear grid (stepping known or to be found), 2
// profile in the instrument's own sampling, 3 other profile. Grid state: -1 unknown, 0
// linear, 1 not linear. Points ascend in m/z.
//
// At construction the spectrum shares the point vector of the plug-in record; the removal
// of leading negative m/z values changes that record too. Every other operation that
// changes the points gives the spectrum a new vector and ends in format 1, grid state 0,
// the new stepping and an empty sampling descriptor; a grid split at a gap that would cost
// more grid points than the gap budget ends in grid state 1: pieces of one grid, side by side.
// A grid never carries a line across a gap between measured points (regrid: wider than a few
// expected peak widths): there it holds no signal. Points of equal m/z (a 32-bit m/z cannot tell
// a fine sampling apart) are merged into one point of their mean intensity before a regrid takes
// the mean over its cells, so that a peak's area does not depend on how many samples share an m/z.
//
// The gap record (unmeasured()): the m/z stretches, ascending and apart, where nothing was
// measured and the points hold 0 that no measured point shows (every grid point there holds 0).
// It is set by the grids built over a gap between measured points with a point not 0 at an edge
// (regrid, reparse; points that fall to 0 on both sides show the 0 between, and so do the gaps of
// a profile stored without its floor: most of its gaps lie between the feet of two flanks, and
// hold low signal), and by a grid kept as it is in a sum with one rebuilt onto its step (its own
// gaps within the rebuilt one's range). Every other operation carries it: a
// rebuilt grid (regrid again, reparse, uncentroid, a grid built in pieces) keeps the stretches
// it had and adds those of its own gaps; a copy of some of the points (part) keeps the
// stretches within their m/z range; a sum (merge, mergePoints, mergeAll) keeps the stretches
// that neither spectrum measured (outside a spectrum's m/z range it measured nothing) and so
// clears a stretch only where the other spectrum has points that were measured. Nothing else
// sets or clears it. Centroided data and points as delivered have none. The noise level of
// the peak fit is estimated from the measured points alone.
//
// Broken preconditions throw PAL::AssertFailure with fixed texts (source "spectrum");
// data errors throw PAL::AppError: m/z values out of order during grid detection
// 0x8004082D / 0xC802002D, merging spectra of different scan types 0x8004084C / 0xC802004C,
// a grid (uncentroiding, regridding, reparsing) past the ceiling of GridCeiling, sized and
// checked before it is allocated.
// Nothing is caught; an operation that fails part-way keeps the changes of its earlier
// steps. A spectrum belongs to one thread at a time. Log events are sent only through a
// socket that is set.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/ds_spectrum.h"
#include "ds/types.h"
#include "eng/censored_floor.h"
#include "eng/proc_opts.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class CancelFlag;

// One point: m/z, then intensity (the plug-in contract's point, so the vector is shared).
using SpectrumPoint = DsPoint;
using SpectrumPoints = DsPointVector;

// Knuth's comparison: -1, 0 or 1 as a is below, within eps x 2^e of, or above b, where
// 2^e is the binary exponent of the larger magnitude.
int approxCompare(double a, double b, double eps);
// (x - left) / step, which must lie in [0, 1] within 1e-9 (snapped to the bound), else
// AssertFailure "weight out of range".
double gridWeight(double left, double x, double step);
// Median of `values`, sorted in place; empty: AssertFailure "No values present for median.".
double median(std::vector<double>& values);

class Spectrum {
public:
  // Two m/z values within this distance are the same point.
  static constexpr double kSameMz = 1e-5;
  // Relative tolerance of approxCompare here: 65535 x the double machine epsilon.
  static constexpr double kRelTolerance = 65535.0 * 2.220446049250313e-16;
  // The data error of m/z values out of order (the engine's and the readers' alike).
  static constexpr int32_t kNotAscendingHresult = static_cast<int32_t>(0x8004082D);

  Spectrum(PAL::SmartPtr<DsSpectrum> record, const ScanType& scanType, double precursorMz,
           int16_t precursorCharge, const ProcOpts& options, const EventSocketPtr& log);
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  // Once per spectrum: uncentroids, reparses or regrids by format. With a cancel flag, its
  // long loops read it and throw TaskCancelledException once it is set.
  void prepare(const EventSocketPtr& log, const CancelFlag* cancel = nullptr);
  // Regrids onto the linear grid of `step` whatever the format and grid state (a centroided
  // spectrum is uncentroided first) and marks the spectrum prepared: the fit's own grid.
  void prepareOnGrid(const EventSocketPtr& log, double step, const CancelFlag* cancel = nullptr);
  // Adds the other spectrum's points to this one (the other may be rebuilt as well).
  void merge(PAL::SmartPtr<Spectrum> other, const EventSocketPtr& log);
  // merge with each of `others` in turn, reading the cancel flag (when given) before each.
  // Centroided spectra whose m/z values ascend are summed in one pass over all their points,
  // in time that grows with the points summed, to the very points (values and order) and log
  // events that the merges one after another give; the log events are sent after the sum.
  void mergeAll(const std::vector<PAL::SmartPtr<Spectrum>>& others, const CancelFlag* cancel,
                const EventSocketPtr& log);
  // Centroided data to a Gaussian profile on the uncentroiding grid.
  void uncentroid(const EventSocketPtr& log);
  // Profile data onto the linear grid of `stepping` (0: from the options).
  void regrid(const EventSocketPtr& log, double stepping, bool force);
  // A non-linear format-1 profile onto a grid of its own stepping.
  void reparse(const EventSocketPtr& log);
  // Grid state and stepping of a format-1 spectrum.
  void detectLinearGrid(const EventSocketPtr& log);
  // Median distance of sampled m/z values to the nearest multiple of the stepping.
  double gridOffset() const;
  // Point-wise merge; false (nothing changed) when the two point sets cannot be merged as
  // they are.
  bool mergePoints(const PAL::SmartPtr<Spectrum>& other, const EventSocketPtr& log);
  void setPrecursor(double mz, int16_t charge);
  // Where a grid of `step` built from the points is split (the index of the first point of
  // each piece after the first) so that the grid over their gaps takes no more points than
  // the gap budget allows; `margin` is how far the grid reaches past the points it is built
  // from. Empty: the grid is built whole.
  std::vector<std::size_t> costlyGaps(double step, double margin) const;

  int32_t format() const { return m_format; }
  int32_t gridState() const { return m_gridState; }
  double stepping() const { return m_stepping; }
  const std::vector<double>& samplingDescriptor() const { return m_samplingDescriptor; }
  // The gap record (see above): the stretches [first, last] where nothing was measured.
  const std::vector<std::pair<double, double>>& unmeasured() const { return m_unmeasured; }
  // A profile stored without its floor (every point at or below a threshold left out, most of its
  // gaps between two feet of flanks) holds 0 where it left points out, as it shows them; they lay
  // between 0 and the threshold, and this level (half its least point kept; summed with the
  // spectra summed into it) stands for them where a level of the floor is measured: the noise
  // level and the floor under the envelopes. 0 for every other spectrum.
  double leftOutLevel() const { return m_leftOutLevel; }
  // The floor a profile stored without its floor left out, as its points as measured and its
  // threshold show it (estimated when it is put on a grid, in pieces along m/z): where the floor's upper tail stands above the
  // threshold as points alone or in pairs (more such runs than runs of more points), its mean and
  // spread estimated from how many of the floor's places kept a point and how far those points
  // stand above the threshold (its least point kept); all 0 for every other spectrum.
  using CensoredFloor = raxoeng::CensoredFloor;
  const CensoredFloor& censoredFloor() const { return m_censoredFloor; }
  // Whether the spectrum's points were small counts of ions (whole numbers, the least above 0 a
  // single ion) when it was put on a grid: their noise is that of counting (Poisson).
  bool counted() const { return m_counted; }
  // With counted, the intensity one ion stands for (the least above 0; 1 for whole counts, more
  // for a detector that gives several units per ion).
  double countUnit() const { return m_countUnit > 0.0 ? m_countUnit : 1.0; }
  // Whether those counts were small enough for their law to tell a peak (at least a tenth of the
  // points above 0 a single ion: a sparse carpet of stray ions, envelopes of a few ions), stood on
  // a carpet of stray ions and were put on a grid that resolves their sampling: such counts are
  // judged by the chance of counting as many (Poisson tail) over the carpet measured.
  // Whole-numbered intensities of an instrument that rounds them (a floor of tens, heights of
  // thousands) hold a single unit at a few points at most, and are not.
  bool ionCounted() const { return m_ionCounted; }
  // Whether those counts held single ions as counts of ions do, whatever grid they were put on:
  // at least a tenth of the points above 0 a single ion (a sparse carpet of stray ions, envelopes
  // of a few ions). An instrument's rounded floor of a few units and more reaches a single unit
  // at a few points in a hundred: counted (its least point 1), but not counts of ions.
  bool singleIonsCommon() const { return m_singleIonsCommon; }
  // The points the grids made here read to judge whether runs of points end at the feet of
  // flanks beside their gaps (work counted, for tests and benchmarks): only the runs beside a
  // gap are read, and a whole profile (no gap) reads none.
  uint64_t gapJudgementWork() const { return m_gapJudgementWork; }
  // The share of a point of the grid the points were put on that one point as sampled stands for
  // (1 on their own sampling or finer; a mean of several points less). For counted points, the
  // variance of a grid point per unit of its value.
  double countShare() const { return m_countShare; }
  // Whether every point was a centroid when the spectrum was prepared: its grid holds each
  // centroid as a Gaussian of the uncentroiding half-width, and nothing else.
  bool fromCentroids() const { return m_fromCentroids; }
  // The points of the grid the points were put on that lie between two points as sampled (1 on
  // their own sampling or coarser; 10 for a 0.01 Da profile on a grid of 1,000 points per Da):
  // the grid points between two measured points interpolate between them and vary together.
  double gridPointsPerSample() const { return m_gridPointsPerSample; }
  // Where the points are a grid this spectrum built whole (the uncentroiding grid of its
  // centroids, in one piece), whose point k lies at origin + k x step: true, with the two. The
  // axis of such a grid is known and need not be fitted. False for any other points (as
  // delivered, regridded, built in pieces, or replaced since).
  bool knownGrid(double& origin, double& step) const;
  // A new spectrum of the points [begin, end) of this one, delivered as a plug-in record of this
  // format with `gridState` and `stepping`, with this scan type, precursor and options, and the
  // stretches of the gap record that lie within the m/z range of those points.
  PAL::SmartPtr<Spectrum> part(std::size_t begin, std::size_t end, int32_t gridState, double stepping,
                               const EventSocketPtr& log) const;
  const SpectrumPoints& points() const { return *m_points; }
  // The shared point vector, for identity checks and reads: changing its points through it
  // would leave the spectrum's record of their ascent behind.
  PAL::SmartPtr<SpectrumPoints> pointVector() const { return m_points; }
  ScanType scanType() const { return m_scanType; }
  const ProcOpts& options() const { return m_options; }
  bool isPrepared() const { return m_prepared; }
  double precursorMz() const { return m_precursorMz; }
  int16_t precursorCharge() const { return m_precursorCharge; }

private:
  void replacePoints(SpectrumPoints* points, double stepping);
  void mergeProfiles(Spectrum& other, const EventSocketPtr& log);
  void mergeWithFallback(const PAL::SmartPtr<Spectrum>& other, const EventSocketPtr& log);
  void regridPoints(double step);
  void takeCountUnit(double unit);
  // What the counts show (countShareOf, gridPointsPerSampleOf, countUnitOf, ionCounts and the
  // sampling step of each window of counts), judged once on all the points of a spectrum rebuilt
  // in pieces (rebuildInPieces): a piece is put on its grid by what the whole spectrum shows, and
  // every piece sets the spectrum's properties alike, whichever comes last.
  struct CountsJudged {
    double share = 1.0;
    double gridPointsPerSample = 1.0;
    double unit = 0.0;  // 0: not counts
    bool law = false;
    bool singles = false;  // single ions common (singleIonsCommon)
    double origin = 0.0;
    std::vector<double> sampling;  // with law, the least spacing of counts in each window from origin
  };
  const CountsJudged& countsJudged(const SpectrumPoints& points, double step);
  void takeCounts(const CountsJudged& counts);
  // Adds the stretches of `gaps` to the gap record.
  void recordUnmeasured(const std::vector<std::pair<double, double>>& gaps);
  // After one of this spectrum and `other` (whose point vectors were `mine` and `theirs`) was
  // rebuilt onto a grid (0 across its gaps, which it records) and the other kept as it is: the
  // kept one records its own gaps within the rebuilt one's range, where a sum of the two would
  // take them for measured.
  void recordGapsOfKept(Spectrum& other, const SpectrumPoints* mine, const SpectrumPoints* theirs);
  // Adds the gaps between this spectrum's points (as a grid of its stepping would be built over
  // them) that lie within [first, last] to the gap record.
  void recordGapsWithin(double first, double last);
  void uncentroidPoints(double halfWidth, uint32_t perDa);
  void reparsePoints();
  // The width above which the stretch between two neighbouring points is a gap, for a grid of
  // `step`: a few expected peak widths, and never less than a few steps of that grid or of the
  // linear grid the points lie on (format 1 of a known stepping).
  double gapWidth(double step) const;
  // Runs `rebuild` (which replaces m_points by a grid of `step`) on the whole spectrum, or, where
  // costlyGaps splits it, on each piece alone, laying the grids side by side (grid state 1).
  void rebuildInPieces(double step, double margin, const std::function<void()>& rebuild);
  bool mergeCentroids(const std::vector<PAL::SmartPtr<Spectrum>>& others, const EventSocketPtr& log);
  // Throws TaskCancelledException when the cancel flag in use is set.
  void throwIfCancelled() const;
  // Counts `amount` steps of work on `work` and reads the flag in use after every 2^16 of them.
  void pollCancel(uint64_t& work, uint64_t amount = 1) const
  {
    work += amount;
    if (work < 65536) return;
    work = 0;
    throwIfCancelled();
  }
  // The cancel flag of the operation under way (prepare, mergeAll), or null.
  const CancelFlag* m_cancel = nullptr;

  int32_t m_format = -1;
  int32_t m_gridState = -1;
  double m_stepping = 0.0;
  std::vector<double> m_samplingDescriptor;
  std::vector<std::pair<double, double>> m_unmeasured;
  double m_leftOutLevel = 0.0;
  CensoredFloor m_censoredFloor;
  bool m_counted = false;
  double m_countUnit = 0.0;  // 0 until counts were seen
  // While a spectrum is rebuilt in pieces, its points as a whole and what its counts show.
  PAL::SmartPtr<SpectrumPoints> m_wholePoints;
  bool m_wholeJudged = false;
  CountsJudged m_countsJudged;
  bool m_ionCounted = false;
  bool m_singleIonsCommon = false;
  uint64_t m_gapJudgementWork = 0;
  double m_countShare = 1.0;
  bool m_fromCentroids = false;
  double m_gridPointsPerSample = 1.0;
  PAL::SmartPtr<SpectrumPoints> m_points;
  // The grid knownGrid gives: the point vector it was built as (null: none), its size, origin and step.
  const SpectrumPoints* m_knownGridPoints = nullptr;
  std::size_t m_knownGridSize = 0;
  double m_knownGridOrigin = 0.0;
  double m_knownGridStep = 0.0;
  ScanType m_scanType;
  double m_precursorMz;
  int16_t m_precursorCharge;
  ProcOpts m_options;
  bool m_prepared = false;
  // Whether m_points is known to ascend (each m/z finite and not below the one before): set for
  // the grids made here and for sums whose ascent was checked, false for points as delivered.
  // Every assignment of m_points sets it (pointVector's callers only read the points).
  bool m_pointsAscend = false;
};

}  // namespace raxoeng
