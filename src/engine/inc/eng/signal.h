#pragma once
// raxoeng::Signal: the numerical object on which peak detection works. One signal is built
// per peak-detection job (and per target m/z cache) and reused for every spectrum: prepare
// loads a spectrum into it, the fit picks peaks on it and refineFit refines single fits.
//
// The m/z axis is a polynomial P in the point index (lowest order first): m/z = P(i)^2 on a
// square-root axis, P(i) otherwise. A peak of mass M (= z x monoisotopic m/z), charge z and
// width sigma is a Poisson isotope envelope of Gaussians, each summed over the m/z interval
// of every point through the shared normal-CDF table.
//
// Internal consistency checks throw PAL::AssertFailure (source "signal"). An axis that the
// Newton inversion cannot follow (zero or non-finite derivative, or no convergence within
// kMaxNewtonSteps) throws PAL::AppError 0x80040827 / 0xC8020027, as an axis that cannot be
// modelled. A signal is used by one thread at a time; nothing here locks. addModel and the
// refinement objective do not allocate once the signal's scratch vectors have grown.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ds/datasource_intf.h"
#include "eng/censored_floor.h"
#include "eng/refine_objective.h"
#include "eng/refine_params.h"
#include "eng/signal_axis_index.h"
#include "eng/signal_kernels.h"
#include "eng/signal_peak.h"
#include "math_xtra/math_xtra.h"
#include "math_xtra/normal_cdf_table.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class CancelFlag;
class GridCeiling;
class ProcOpts;
class Spectrum;

// One entry of a target table passed to the target fit: a precursor m/z and the fitted
// peak of the result that matches it (none until the fit sets it). Tables ascend by m/z
// without repeats. The target m/z cache of the scan grouping keeps such tables.
struct TargetMzEntry {
  double mz = 0.0;
  const Peak* peak = nullptr;
};

// Number of isotope terms of a Poisson envelope of mean lambda (at least 1); a mean beyond
// any mass a signal holds (above 1e5, or infinite) is AssertFailure, never counted.
uint32_t isotopeCount(double lambda);
// The normalised isotope terms p_0..p_{n-1} of mass M (lambda = M x Signal::kLambdaPerMass,
// n = isotopeCount(lambda)) into `out`, which is resized; returns n.
std::size_t isotopeEnvelope(double mass, std::vector<double>& out);

class Signal {
public:
  struct TargetEntry {
    double mz;
    SignalPeak peak;
  };
  using Range = std::pair<uint32_t, uint32_t>;

  // Heavy-isotope units per mass unit (one per 1558.45).
  static constexpr double kLambdaPerMass = 0.0006416626552274464;
  static constexpr double kIsotopeSpacing = 1.0028927486819;
  static constexpr double kIsotopeVariance = 3.2255335891130535e-06;
  static constexpr double kSigmaPerFwhm = 0.42466090014400937;
  static constexpr int kMaxNewtonSteps = 100;
  // A spectrum whose intensities the fit cannot hold (not finite, or spanning more than its
  // arithmetic holds around the noise level): PAL::AppError with this code and message.
  static constexpr int32_t kIntensityHresult = static_cast<int32_t>(0x80040881);
  static constexpr uint32_t kIntensityMessageId = 0xC8020081;

  // Empty (as after reset); takes the shared normal-CDF table and the refinement
  // parameters from the registry (RefineParams::fromSettings, whose failures pass).
  Signal();
  // The same with the given refinement parameters.
  explicit Signal(const RefineParams& params);
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  void reset();

  // ---- axis --------------------------------------------------------------------------------
  double mzAt(double index) const;
  // mzAt(i) for every point i = 0..m_num_pts - 1, the same doubles, built on first use after the
  // axis or the point count changed.
  const double* pointMz() const;
  // Fractional index of mz: 0 below the first m/z; with clip, m_num_pts - 1 above the last.
  double indexOf(double mz, bool clip) const;
  // 0 below the first m/z, m_num_pts - 1 above the last, else the floor of the index.
  uint32_t floorIndexOf(double mz) const;

  // ---- model -------------------------------------------------------------------------------
  void peakRange(double mass, int16_t charge, double sigma, uint32_t& first, uint32_t& last, bool clip) const;
  // The last index of peakRange as a double, before any range check.
  double peakRangeEnd(double mass, int16_t charge, double sigma, bool clip) const;
  // out = the model of amplitude A over first..last (out is resized, never shrunk in capacity).
  void addModel(double mass, int16_t charge, double sigma, double amplitude, uint32_t first,
                uint32_t last, std::vector<double>& out) const;
  void modelProducts(double mass, int16_t charge, double sigma, uint32_t first, uint32_t last,
                     double& dot, double& norm2, std::vector<double>& model) const;
  // The model's products with the signal over its reach: sum m x signal / sqrt(sum m^2), 0 where
  // the model has no mass; with `norm2`, sum m^2 there too.
  double matchScore(double mass, int16_t charge, double sigma, uint32_t first, uint32_t last,
                    double* norm2 = nullptr) const;

  // ---- preparation and refinement ----------------------------------------------------------
  // Loads a prepared spectrum for fitting; an unusable spectrum leaves m_num_pts 0. With a
  // cancel flag, it is read between the steps and inside the baseline's running median:
  // TaskCancelledException once it is set.
  void prepare(const Spectrum& spectrum, const ProcOpts& options, double tolerance,
               std::vector<TargetMzEntry>& targets, const EventSocketPtr& log,
               const CancelFlag* cancel = nullptr);
  // Refines mass and width of one candidate for one charge; returns rho. `passes` chooses the
  // minimiser's passes: both (the default), the forward differences' alone (a coarser end
  // point for fewer trials), or the central differences' alone (polishing such an end point).
  // With `memory`, the refinement's values are kept there across calls (see
  // RefineObjective::Memory). A `heightBound` above 0 ends the forward pass at the first point
  // it moves to whose model's least-squares height stands under it (see
  // RefineObjective::setHeightBound); the central pass then does not run.
  double refineFit(uint32_t first, uint32_t last, double sigmaMin, double sigmaMax, int16_t charge,
                   double& mass, double& sigma,
                   math_xtra::MinimiserPasses passes = math_xtra::MinimiserPasses::kBoth,
                   RefineObjective::Memory* memory = nullptr, double heightBound = 0.0);

  // ---- state -------------------------------------------------------------------------------
  uint32_t origNumPts() const { return m_orig_num_pts; }
  uint32_t numPts() const { return m_num_pts; }
  bool sqrtAxis() const { return m_sqrt_axis; }
  const std::vector<double>& axisCoeffs() const { return m_axis_coeffs; }
  double firstMz() const { return m_first_mz; }
  double lastMz() const { return m_last_mz; }
  // The m/z range the measured points cover, from the lower bin edge of the first to the
  // upper bin edge of the last (index -0.5 and n - 0.5); the extension lies past it.
  double measuredFirstMz() const { return m_measured_first_mz; }
  double measuredLastMz() const { return m_measured_last_mz; }
  double sd() const { return m_sd; }
  std::vector<double>& nmean() { return m_nmean; }
  // The floor the fitted signal stands on where no baseline was subtracted, in units of the
  // noise level, one value a point (empty when a baseline was subtracted, or the floor is 0
  // throughout): the running median the baseline correction would have taken.
  std::vector<double>& floorLevel() { return m_floor_level; }
  // Where a profile stored without its floor left points out (no baseline subtracted), one flag
  // a point of the measured points: 1 where the signal holds 0 for points left out, whose values
  // are known only to lie between 0 and the threshold (empty where nothing was left out).
  const std::vector<uint8_t>& leftOut() const { return m_left_out; }
  // The threshold below which those points lay (the least point kept), in units of the noise level.
  double leftOutThreshold() const { return m_left_out_threshold; }
  // Where the points left out were a floor whose upper tail the points kept show
  // (Spectrum::censoredFloor), that floor's mean and spread in units of the noise level (0 for
  // every other spectrum, and where a baseline was subtracted or the points are counts).
  double censoredFloorMean() const { return m_censored_floor.mean; }
  double censoredFloorSpread() const { return m_censored_floor.spread; }
  // That floor's mean and spread at an m/z, where it was estimated in pieces along m/z (a spread
  // that grows with m/z); else the whole spectrum's.
  void censoredFloorAt(double mz, double& mean, double& spread) const
  {
    m_censored_floor.at(mz, mean, spread);
  }
  // Where the points are small counts of ions (Spectrum::counted), the variance of a point per unit
  // of its expected value, both in units of the noise level (0 for other spectra).
  double countVariance() const { return m_count_variance; }
  // Whether the signal's points resolve the points as sampled (a grid no coarser than twice their
  // sampling step, or the points themselves).
  bool resolvesSampling() const { return m_resolves_sampling; }
  // The signal's points that lie between two points as sampled (Spectrum::gridPointsPerSample; 1 on
  // the points themselves or a grid no finer than their sampling).
  double gridPointsPerSample() const { return m_grid_points_per_sample; }
  // With countVariance, the counts as measured (in units of the noise level), one a point.
  const std::vector<double>& counts() const { return m_counts; }
  // With countVariance, the carpet of stray ions the counts stand on where no envelope is, in
  // counts a point (a count is 1 / countVariance in units of the noise level): what a point
  // counts where nothing but the carpet is.
  double countCarpet() const { return m_count_carpet; }
  // With a carpet measured (countCarpet above 0), the carpet at each point of full(): the whole
  // spectrum's, or more where the points about it count more (a carpet uneven along m/z).
  const std::vector<double>& countCarpets() const { return m_count_carpets; }
  // With countVariance, whether the counts are judged by their law (Spectrum::ionCounted): the
  // carpet is measured and subtracted, and a candidate is judged by the chance of its counts.
  bool countLaw() const { return m_count_law; }
  std::vector<double>& full() { return m_full; }
  const std::vector<double>& full() const { return m_full; }
  int16_t minCharge() const { return m_min_charge; }
  int16_t maxCharge() const { return m_max_charge; }
  void setChargeRange(int16_t minimum, int16_t maximum)
  {
    m_min_charge = minimum;
    m_max_charge = maximum;
  }
  std::vector<std::vector<double>>& scores() { return m_scores; }
  std::vector<double>& templateMz() { return m_template_mz; }
  std::vector<TargetEntry>& targets() { return m_targets; }
  double mzTolerance() const { return m_mz_tol; }
  const std::vector<Range>& ranges() const { return m_ranges; }
  const RefineParams& refineParams() const { return m_refine; }
  // Sets the axis directly (tests and tools): coefficients, kind, point counts and bounds.
  void setAxis(const std::vector<double>& coeffs, bool sqrtAxis, uint32_t numPts);

  // ---- work counted ------------------------------------------------------------------------
  // What the fit asked of the model since the signal was made (or resetFitWork): models built
  // (templates, trials and subtractions), the trials among them (match scores computed),
  // trials answered from the refinement's memory of the values it already has, and score
  // positions computed. Counted, not timed: the figures follow the work, not the machine.
  struct FitWork {
    uint64_t models = 0;
    uint64_t trials = 0;
    uint64_t recalled = 0;
    uint64_t positions = 0;
    FitWork& operator+=(const FitWork& other)
    {
      models += other.models;
      trials += other.trials;
      recalled += other.recalled;
      positions += other.positions;
      return *this;
    }
  };
  const FitWork& fitWork() const { return m_work; }
  void resetFitWork() { m_work = FitWork(); }
  // Whether the refinement answers a point it evaluated before from its memory (the default);
  // off, every point is a trial of its own. Both give the same values, fits and peaks.
  void setRecallTrials(bool recall) { m_recallTrials = recall; }

protected:
  // Adds n score positions to the work counted.
  void countPositions(uint64_t n) const { m_work.positions += n; }
  // Counts one trial answered from memory.
  void countRecalled() const { ++m_work.recalled; }

  // Fills m_envelope with the normalised isotope terms of mass M (kept from the last two
  // calls' masses); returns their count.
  std::size_t envelope(double mass) const;

private:
  // Sets the point count to n plus the extension for the axis in m_axis_coeffs and the first
  // and last m/z; false when the axis cannot be inverted over the extension or does not rise
  // over the whole extended signal.
  bool extendAxis(std::size_t n, double sigmaMax, const GridCeiling& ceiling);
  // Fits the axis to the m/z of the spectrum's points (square-root or linear, degree 4, else the
  // straight line where that cannot be carried over the extension) and extends it (extendAxis);
  // an axis that cannot model the points throws (0x80040827).
  void fitAxis(const Spectrum& spectrum, double sigmaMax, const GridCeiling& ceiling, const EventSocketPtr& log);
  double axisPoly(double index) const;
  double axisDerivative(double index) const;
  double newtonIndex(double mz) const;
  double invertAxis(double mz) const;
  // indexOf(mz, true).
  double clippedIndex(double mz) const;
  // The m/z past the last isotope term of a peak, 3 sigma beyond its centre.
  double rangeEndMz(double mass, int16_t charge, double sigma) const;
  // The axis as the vector inversion reads it (which refuses any but the prepared degree 4).
  signal_kernels::AxisModel axisModel() const;
  // The m/z of the bin edges: entry i is mzAt(i - 0.5) for i = 0..m_num_pts, so that the model
  // reads the edges it integrates between instead of evaluating the axis at every point. Built
  // on first use after the axis or the point count changed (invalidateEdges).
  const double* edgeMz() const;
  void invalidateEdges()
  {
    m_edges_ready = false;
    m_point_mz_ready = false;
    m_axis_index_ready = false;
  }
  // The direct m/z index of the axis, built on first use after the axis, its bounds or the
  // point count changed (invalidateEdges).
  const SignalAxisIndex& axisIndex() const;
  // floors[v] = floor(indexOf(mz[v], true)) for v < count, through the direct index where it
  // certifies the floor, else through the Newton inversion (whose failures pass); `scratch`
  // has room for count values.
  void clippedFloors(const double* mz, std::size_t count, int64_t* floors, double* scratch) const;
  // The spans of the terms of a model over first..first + width into m_spans (m_envelope
  // holds the terms); returns their count.
  std::size_t termSpans(double mass, int16_t charge, double sigma, uint32_t first, int64_t width) const;
  // Adds the n terms of m_spans, of the given amplitude, to model[0..width].
  void addTerms(std::size_t n, double amplitude, uint32_t first, double* model) const;
  // dot += m[j] x m_full[first + j] and norm2 += m[j]^2 for the j in from..to where m[j] is
  // not zero, ascending.
  void productSums(const double* m, uint32_t first, int64_t from, int64_t to, double& dot, double& norm2) const;
  // The running median of the n points of m_full (not yet extended) into the floor level,
  // left empty when it is 0 throughout; points at 0 count at `leftOut` where that is above 0
  // (Spectrum::leftOutLevel).
  void runningFloor(std::size_t length, double leftOut, const std::function<void()>& poll);
  // The floor level extended to m_num_pts values, in units of the noise level, 0 outside the
  // filter window and the kept ranges (as the signal is).
  void normaliseFloor(std::size_t measured, double scaledSd, uint32_t windowFirst, uint32_t windowLast);
  // After the axis coefficients changed: rebuilds the derivative coefficients k x c_k that
  // the Newton inversion reads, and invalidates the edges.
  void axisChanged();

  uint32_t m_orig_num_pts = 0;
  uint32_t m_num_pts = 0;
  bool m_sqrt_axis = true;
  std::vector<double> m_axis_coeffs;
  // k x c_k of the axis coefficients c_k, for the derivative of the axis polynomial.
  std::vector<double> m_deriv_coeffs;
  double m_first_mz = 0.0;
  double m_last_mz = 0.0;
  double m_measured_first_mz = 0.0;
  double m_measured_last_mz = 0.0;
  mutable std::vector<double> m_edge_mz;
  mutable bool m_edges_ready = false;
  mutable std::vector<double> m_point_mz;
  // The m/z of the points are the axis index's own values (a straight axis), not m_point_mz.
  mutable bool m_point_mz_indexed = false;
  mutable bool m_point_mz_ready = false;
  mutable SignalAxisIndex m_axis_index;
  // Read while the axis index is built during prepare: throws when the run is cancelled.
  std::function<void()> m_prepareCancel;
  mutable bool m_axis_index_ready = false;
  double m_sd = 0.0;
  std::vector<double> m_nmean;
  std::vector<double> m_floor_level;
  std::vector<uint8_t> m_left_out;
  double m_left_out_threshold = 0.0;
  // In units of the noise level; its threshold unused (m_left_out_threshold).
  CensoredFloor m_censored_floor;
  double m_count_variance = 0.0;
  bool m_resolves_sampling = true;
  double m_grid_points_per_sample = 1.0;
  std::vector<double> m_counts;
  double m_count_carpet = 0.0;
  std::vector<double> m_count_carpets;
  bool m_count_law = false;
  std::vector<double> m_full;
  int16_t m_min_charge = 32767;
  int16_t m_max_charge = 32767;
  std::vector<std::vector<double>> m_scores;
  std::vector<double> m_template_mz;
  std::vector<TargetEntry> m_targets;
  double m_mz_tol = 0.0;
  std::vector<Range> m_ranges;
  // The normal-CDF table with a 0 before it and a 1 after it (signal_kernels::paddedCdfTable).
  const double* m_padded_cdf;
  RefineParams m_refine;
  // Isotope terms the envelope scratch holds from the start: an envelope of this many terms
  // belongs to a mass of about 150000, far above the masses a fit tries.
  static constexpr std::size_t kReservedIsotopes = 128;
  // Scratch of the model evaluation, grown as needed and reused.
  mutable std::vector<double> m_envelope;
  // The mass whose terms m_envelope holds.
  mutable double m_envelope_mass = -1.0;
  // The terms of the mass before, and that mass.
  mutable std::vector<double> m_previous_envelope;
  mutable double m_previous_envelope_mass = -1.0;
  mutable std::vector<double> m_model;
  // One isotope term of a model: its centre and width, its first point (from the model's
  // first) and the number of bin edges it reads (its points + 1).
  struct TermSpan {
    double mu;
    double sk;
    int64_t lower;
    int64_t edges;
  };
  mutable std::vector<TermSpan> m_spans;
  // The points a match score's model reaches: the union of its terms' spans.
  mutable std::vector<std::pair<int64_t, int64_t>> m_reach;
  // The m/z bounds mu -/+ 3 sk of a model's terms, then room for their indices.
  mutable std::vector<double> m_bounds;
  // The floors of the bounds' indices.
  mutable std::vector<int64_t> m_floors;
  // The CDF values at the bin edges of one term of a model (where it is evaluated one edge
  // at a time).
  mutable std::vector<double> m_cdf_values;
  mutable FitWork m_work;
  bool m_recallTrials = true;
  friend class RefineObjective;
};

}  // namespace raxoeng
