#pragma once
// raxoeng::PeakPicker: a signal (raxoeng::Signal) that finds and fits the peaks of a
// prepared spectrum. Candidates are found one at a time, greedily: the matched filter (the
// correlation of the signal with the isotope-envelope model for every allowed charge) names
// the most promising position; mass and width are fitted there for each charge, the charge
// with the best correlation wins, and its model is subtracted before the next candidate is
// sought. Accepted candidates become raxoeng::Peak records (m/z, charge signed by the ion
// polarity, area, sigma, rho, S/N ratio, rank, selector 0).
//
// Callers: the peak-detection job calls detectPeaks for the spectrum of every scan group;
// the survey-scan cache (which derives from this class) calls findTargetPeaks to match
// precursor m/z values in a survey scan. One picker serves one thread and is reused for
// every spectrum: each call resets and prepares the signal first, so nothing carries from
// one spectrum to the next but the refinement parameters and the normal-CDF table.
//
// Results: a new collection owned by the caller. detectPeaks and findPeaks without targets
// return the peaks by ascending m/z; with targets they stay in rank order and every target
// entry that got a peak links to its peak in the returned collection (valid as long as the
// collection lives). An empty collection (no fit data) comes back when the spectrum cannot
// be fitted or when 1 <= peaks < MinPeakCount of the spectrum's scan type. With
// FeatureFlags::retainFitData the collection holds the fit data: the baseline over every
// point of the extended signal and each peak's model values.
//
// Failures: the cancel flag, read once per candidate, throws TaskCancelledException; the
// preparation's and the axis' AppErrors pass; internal checks are PAL::AssertFailure
// (source "signal"), among them "Invalid m/z tolerance", "Empty target m/z list" and
// "Invalid min/max charge state" (also a precursor charge of 0, 32767 or above 40 when
// UsePrecursorAsMaxCharge applies). The scoring and the fit allocate nothing per position
// or per trial: all scratch vectors are members that grow once.

#include <cstdint>
#include <utility>
#include <vector>

#include "ds/datasource_intf.h"
#include "eng/cancel_flag.h"
#include "eng/candidate_charges.h"
#include "eng/feature_flags.h"
#include "eng/peak_colln.h"
#include "eng/proc_opts.h"
#include "eng/signal.h"
#include "eng/signal_kernels.h"
#include "eng/signal_peak.h"
#include "eng/signal_support.h"
#include "eng/spectrum.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakPicker : public Signal {
public:
  using SignalPeakPtr = PAL::SmartPtr<SignalPeak>;
  using SignalPeaks = std::vector<SignalPeakPtr>;

  // Number of recent candidates of the signal-to-noise stop rule.
  static constexpr uint32_t kSnRing = 20;
  // The points per expected peak width of the grid the fit runs on at most: a spectrum sampled
  // more finely (a fine profile taken as its points lie, a grid of many points per Da, an
  // expected width wider than the spectrum) is fitted on its regridded copy at this density,
  // so that the work per candidate is bounded whatever the sampling. The regrid averages the
  // points of each cell; each peak's area is then given for the points as sampled (times the
  // points per cell), and its signal-to-noise ratio against the noise level of the points as
  // sampled.
  static constexpr double kFitPointsPerWidth = 128.0;

  // Refinement parameters from the registry (RefineParams::fromSettings).
  PeakPicker();
  explicit PeakPicker(const RefineParams& params);

  // The peaks of a spectrum under the options it carries (Spectrum::options).
  PAL::SmartPtr<PeakColln> detectPeaks(const Spectrum& spectrum, const FeatureFlags& features,
                                       const CancelFlag& cancel, const EventSocketPtr& log,
                                       const ProgressPtr& progress);
  // The peaks that best match the target m/z values (strictly ascending, within
  // `tolerance`); sets each entry's peak link. tolerance < 0: "Invalid m/z tolerance";
  // no targets: "Empty target m/z list".
  PAL::SmartPtr<PeakColln> findTargetPeaks(const Spectrum& spectrum, const ProcOpts& options,
                                           const FeatureFlags& features, double tolerance,
                                           std::vector<TargetMzEntry>& targets, const CancelFlag& cancel,
                                           const EventSocketPtr& log, const ProgressPtr& progress);
  // The failure of an m/z axis that cannot be modelled (AppError 0x80040827).
  static constexpr int32_t kAxisHresult = static_cast<int32_t>(0x80040827);
  // Whether a spectrum is a profile taken as its points lie (format 2 or 3, grid state 0), which
  // regriddedCopy puts onto the linear grid of its options.
  static bool regriddable(const Spectrum& spectrum);
  static PAL::SmartPtr<Spectrum> regriddedCopy(const Spectrum& spectrum, const CancelFlag& cancel,
                                               const EventSocketPtr& log);
  // Whether a prepared spectrum is a grid split at its gaps (format 1, grid state 1): its pieces
  // are fitted one by one.
  static bool splitGrid(const Spectrum& spectrum);
  // Whether the spectrum holds more than kFitPointsPerWidth points per expected width (on
  // average over its m/z range), and its copy on the fit's grid.
  static bool denserThanFit(const Spectrum& spectrum, const ProcOpts& options);
  static PAL::SmartPtr<Spectrum> fitGridCopy(const Spectrum& spectrum, const ProcOpts& options,
                                             const CancelFlag& cancel, const EventSocketPtr& log);
  // Preparation, fit, width-outlier rejection, minimum-count rule, fit data and links. A profile
  // whose axis cannot be modelled as its points lie is fitted on its regridded copy; a grid
  // split at its gaps, and a profile taken as its points lie whose regrid would be split, are
  // fitted piece by piece (ranks and fit data continue from piece to
  // piece; the width-outlier rejection and the minimum count apply to all the peaks); a spectrum
  // denser than kFitPointsPerWidth is fitted on its fit-grid copy.
  PAL::SmartPtr<PeakColln> findPeaks(const Spectrum& spectrum, const ProcOpts& options,
                                     const FeatureFlags& features, double tolerance,
                                     std::vector<TargetMzEntry>& targets, const CancelFlag& cancel,
                                     const EventSocketPtr& log, const ProgressPtr& progress);

  // ---- steps of the fit (public for tests and tools) ----------------------------------------
  // The greedy candidate search on the prepared signal; accepted peaks in rank order.
  PAL::SmartPtr<SignalPeaks> fitPeaks(const Spectrum& spectrum, const ProcOpts& options,
                                      const FeatureFlags& features, const CancelFlag& cancel,
                                      const EventSocketPtr& log, const ProgressPtr& progress);
  // Matched-filter scores of charge z at positions from..to with the template of mass M
  // and width sigma centred so that its point `midpoint` sits on each position.
  void updateScores(double mass, int16_t charge, double sigma, uint32_t midpoint, uint32_t from, uint32_t to);
  // Position of the largest score (ties: lowest charge, then lowest position).
  uint32_t bestScoreIndex() const;
  // Pattern search of mass and width on first..last; returns rho.
  double searchFit(uint32_t first, uint32_t last, double sigmaMin, double sigmaMax, int16_t charge,
                   double& mass, double& sigma);
  // Subtracts the least-squares model from the signal; false (nothing changed) when the
  // model has no mass over first..last. With `retain`, `fit` gets the model in intensity units.
  bool subtractPeak(double mass, int16_t charge, double sigma, uint32_t first, uint32_t last, bool retain,
                    double& height, double& area, std::vector<double>& fit);
  // Flags (Peak::rejected) the peaks whose width strays from the robust width-vs-m/z line
  // fitted through the peaks with lo <= sigma <= hi (needs 4 of them).
  static void rejectWidthOutliers(SignalPeaks& peaks, double lo, double hi);
  // True for an envelope whose peaks are at least as wide as its isotopes lie apart (width times
  // charge at least the isotope spacing) and whose fit did not settle: the points show no
  // isotopes and no charge there.
  static bool mergesIsotopes(const Peak& peak);
  // By charge (index), whether the spectrum's settled peaks of that charge show their isotopes
  // apart: false where three or more settled and half of them or more are as wide as their
  // isotopes lie apart (an instrument whose resolution merges that charge's isotopes).
  static std::vector<bool> chargesResolved(const SignalPeaks& peaks);

  // Whether the fit scores only the positions whose template meets a point of the signal
  // that is not zero, and sets the others' scores to 0 without a product (the default); off,
  // every position is correlated. Both give the same scores and peaks.
  void setSparseScoring(bool sparse) { m_sparse = sparse; }

  // Whether the fit refines a candidate only at the charges its points point at (the default;
  // see CandidateCharges); off, at every charge of the range.
  void setChooseCharges(bool choose) { m_chooseCharges = choose; }
  // Whether, on a grid fine for the expected width, a template rebuilt for a candidate's m/z
  // rescoring only the positions about the candidate (those whose template of charge 1 reaches
  // its envelope; the default) rather than every position nearer to that m/z than to its own
  // template's; a coarser grid always rebuilds the latter.
  void setLocalTemplates(bool local) { m_localRefresh = local; }
  // Whether, on a grid fine for the expected width, the fit ends when the best candidate left
  // implies a signal-to-noise ratio under kHopelessShare of the minimum (the default): the
  // height of the template that scored it, fitted by least squares where it scored, times the
  // signal-to-noise scale. On a coarser grid it ends so only on counts of ions (Signal::
  // countVariance, where single ions are common: Spectrum::singleIonsCommon; a rounded floor
  // that reaches 1 is not), under kCoarseCountsHopelessShare of the minimum: there the broad candidates
  // over the carpet of stray ions that follow the last envelope are refined in their hundreds
  // before the stop rule ends the fit; on a coarse grid of other points a template's height
  // reads too low to end it (weak envelopes of centroids and of wide peaks were lost).
  // Off, only the stop rule on the last kSnRing candidates ends it.
  void setStopWhenHopeless(bool stop) { m_stopRule = stop; }
  static constexpr double kHopelessShare = 0.3;
  static constexpr double kCoarseCountsHopelessShare = 0.25;
  // Whether, on a grid fine for the expected width, the refinement spends its trials on the
  // candidates that may be kept (the default): a candidate's charges are refined with forward
  // differences alone, and only the winner is then polished with central differences, where
  // the height of its model reaches kPolishShare of the minimum signal-to-noise ratio; and a
  // candidate whose score implies a height under that minimum (see setStopWhenHopeless) is
  // refined first only at the charge whose score named it, and at the other charges chosen
  // only where that fit's height reaches kHopelessShare of the minimum. Off, every charge
  // chosen is refined with both passes.
  void setPolishWinnerOnly(bool only) { m_polishRule = only; }
  static constexpr double kPolishShare = 0.5;
  // Whether, where the winner alone is polished, a charge's forward differences end at the
  // first point they move to whose model's least-squares height, times the signal-to-noise
  // scale, stands under kBoundShare of the minimum signal-to-noise ratio (the default): there
  // the candidate at that charge is neither polished (kPolishShare) nor, but for a refinement
  // that would climb back past the whole minimum, kept, and its refinement is not followed
  // further. Off, each forward pass runs to its end.
  void setBoundForward(bool bound) { m_boundRule = bound; }
  static constexpr double kBoundShare = kPolishShare;
  // What the choice of charges saved since the picker was made.
  const CandidateCharges::Work& chargeWork() const { return m_charges.work(); }

  // Whether a target takes only an envelope that holds it: a peak of the envelope, at the
  // fitted charge, must lie at the target m/z (see envelopeShareAt), and of several such
  // envelopes the one that gives the most signal there wins. Off (the default), every accepted
  // envelope within the tolerance may take a target, the one of the highest signal-to-noise
  // ratio winning. The survey fit for a precursor's charge sets it: a precursor m/z is the
  // isotope peak the instrument picked, and a neighbour's envelope in the tolerance window
  // tells nothing of its charge.
  void setTargetsInEnvelope(bool inEnvelope) { m_targetsInEnvelope = inEnvelope; }
  // The signal a fitted envelope gives at `mz`, as a share of its tallest isotope peak's: the
  // largest of (term / tallest term) x exp(-d^2 / 2 s^2) over the envelope's isotope peaks of at
  // least kMinTermShare of the tallest that lie no more than half their width at half height
  // (d <= s sqrt(2 ln 2)) from `mz`; s is the peak's width with the term's isotope spread, and
  // no less than makes that half width half the signal's sampling `step` (a sampled peak is
  // placed no closer, however narrow its fit). Where the step is more than a quarter of the
  // isotope spacing at the peak's charge, the position one spacing below the monoisotopic peak
  // counts too, with the monoisotopic term's share: so coarse a grid can put the fitted
  // monoisotopic peak one isotope high. 0 when no such isotope peak lies there. `terms` is
  // scratch.
  static double envelopeShareAt(const Peak& peak, double mz, double step, std::vector<double>& terms);
  static constexpr double kMinTermShare = 0.1;

  // The work of every fitPeaks of the process so far, all pickers and threads together (see
  // Signal::FitWork), and with `fits` the number of fits that added to it.
  static FitWork fitWorkTotals(uint64_t* fits = nullptr);
  // Scores of charge z (index z - minCharge) after the last fit, for tests.
  const std::vector<double>& scoreVector(int16_t charge) { return scores()[static_cast<std::size_t>(charge - minCharge())]; }

private:
  // The fitted peaks of the pieces of one spectrum, gathered for the collection.
  struct Gathered {
    SignalPeaks peaks;                    // in rank order
    std::vector<SpectrumPoint> baseline;  // the baseline traces of the pieces, one after another
    std::vector<TargetEntry> targets;     // the target entries of the pieces
    uint32_t ranks = 0;                   // candidates examined so far
    bool fitted = false;                  // whether any signal was fitted
  };
  void gather(const Spectrum& spectrum, const ProcOpts& options, const FeatureFlags& features, double tolerance,
              std::vector<TargetMzEntry>& targets, const CancelFlag& cancel, const EventSocketPtr& log,
              const ProgressPtr& progress, double coarsening, Gathered& all);
  // Candidates examined by the last fitPeaks.
  uint32_t m_ranksUsed = 0;
  // What fitPeaks multiplies the areas and the signal-to-noise ratios by: 1, or for a fit on
  // the fit grid, the points as sampled per grid point and its square root.
  double m_areaScale = 1.0;
  double m_snScale = 1.0;
  // While a fit-grid copy is fitted: the noise level of the spectrum as sampled (0: unknown).
  double m_sampledNoise = 0.0;
  void initialScores(double sigmaExpected);
  void refreshTemplates(uint32_t& position, double& mz, double sigmaExpected);
  void assignTargets(const SignalPeak& candidate, uint32_t& assigned, const EventSocketPtr& log);

  // Largest score of every block of kScoreBlock positions per charge, kept while a fit
  // runs, so that finding the best position reads the blocks and one block, not every score.
  static constexpr uint32_t kScoreBlock = 256;
  // Sets the scores of a candidate whose fit left it, and of the positions about it, to 0.
  void spendCandidate(uint32_t position, double sigmaExpected);
  // The block maxima and zero marks of scores that hold 0 throughout (before the first scoring).
  void clearBlockMaxima();
  // With zeroUntouched, the blocks inside from..to that no computed score touched (see
  // m_blockTouched) were set to 0 throughout and take 0 without a scan.
  void refreshBlockMaxima(std::size_t chargeIndex, uint32_t from, uint32_t to, bool zeroUntouched = false);
  std::vector<std::vector<double>> m_blockMax;
  // Per charge and score block: 1 where every score of the block is known to be +0, so that
  // a rescoring need not clear it again.
  std::vector<std::vector<uint8_t>> m_blockZero;
  // Per score block: whether the scoring under way computed a score in it (the sparse path
  // sets the others to 0).
  std::vector<uint8_t> m_blockTouched;
  bool m_blocksReady = false;

  // Where the signal is not zero, kept while a fit runs (m_supportReady) when m_sparse is set:
  // the scores skip the stretches of zeros.
  bool m_sparse = true;
  bool m_targetsInEnvelope = false;
  std::vector<double> m_targetTerms;  // scratch of envelopeShareAt
  SignalSupport m_support;
  bool m_supportReady = false;
  // Keeps m_support current after the fit changed the signal over first..last.
  void signalChanged(uint32_t first, uint32_t last);
  // After the model of `height` (m_unitModel over first..last) was subtracted: the height the
  // floor left under it gives the same model, and the floor it took up is removed (0 without
  // a floor level), so that the floor under later candidates is what the model left of it.
  double takeFloor(uint32_t first, uint32_t last, double height);
  // After the model of `height` (m_unitModel over first..last) was subtracted, before takeFloor:
  // how far the candidate stands out of the noise of the points as measured (see the .cpp).
  double measuredSignificance(uint32_t first, uint32_t last, double height);
  std::vector<double> m_aboveFloor;  // scratch of measuredSignificance
  // On small counts of ions (Signal::countVariance), after the model of `height` was subtracted:
  // the chance that the carpet of stray ions and the envelopes fitted before would count as many
  // ions as the candidate's points hold (see the .cpp); NaN for other signals.
  double countsByChance(uint32_t first, uint32_t last, double height);
  // On counts with a carpet measured: whether the carpet about first..last stands above the whole
  // spectrum's (Signal::countCarpets against countCarpet, kDenserCarpet times it).
  bool overDenserCarpet(uint32_t first, uint32_t last) const;

  // The charges each candidate is refined at (m_wanted, one flag per charge of the range).
  bool m_chooseCharges = true;
  // Templates rebuilt about the candidate only (setLocalTemplates), and whether this fit does so.
  bool m_localRefresh = true;
  bool m_localTemplates = false;
  // The end at a hopeless candidate (setStopWhenHopeless), and whether this fit uses it.
  bool m_stopRule = true;
  bool m_stopHopeless = false;
  // The share of the minimum signal-to-noise ratio under which this fit's best candidate left is
  // hopeless (kHopelessShare, or kCoarseCountsHopelessShare on counts on a coarse grid).
  double m_hopelessShare = kHopelessShare;
  // The winner alone polished (setPolishWinnerOnly), and whether this fit does so.
  bool m_polishRule = true;
  bool m_polishWinner = false;
  // The bound on the forward differences (setBoundForward), and whether this fit uses it.
  bool m_boundRule = true;
  bool m_boundForward = false;
  // Whether this fit refines a weak candidate at its named charge alone (setPolishWinnerOnly).
  bool m_weakOneCharge = false;
  // The refinement's memory of values per charge, for the candidate under way.
  std::vector<RefineObjective::Memory> m_memories;
  // The signal-to-noise ratio the score at `position` implies (see setStopWhenHopeless).
  double impliedSnRatio(uint32_t position, double sigmaExpected);
  // The spectrum fitted holds centroids put on the grid (Spectrum::fromCentroids).
  bool m_fromCentroids = false;
  // Whether the charges of the candidate at `position` are chosen: m_chooseCharges, but on counts
  // judged by their law only where its top counts many ions (see the .cpp).
  bool choosesCharges(uint32_t position) const;
  bool m_choosing = true;  // of the last chooseCharges
  CandidateCharges m_charges;
  std::vector<uint8_t> m_wanted;
  // The charges chosen for a weak candidate refined first at its named charge alone.
  std::vector<uint8_t> m_chosen;
  void chooseCharges(uint32_t position, double sigmaExpected);
  // The rho of the first model a refinement at charge minCharge() + k starts from (the
  // candidate's top startMz and width startSigma), over the range the refinement's rho is
  // measured on (about mz): a refinement never ends below it.
  double firstModelRho(std::size_t k, double mz, double startMz, double startSigma, double sigmaExpected);

  std::vector<double> m_mass;   // M_z per charge
  std::vector<double> m_sigma;  // sigma_z per charge
  std::vector<double> m_rho;    // rho_z per charge
  double m_snRing[kSnRing] = {};
  double m_snSum = 0.0;
  // Scratch reused across candidates and spectra.
  std::vector<double> m_template;
  // Runs [first, last] of the template's non-zero values: the model is zero between the
  // isotope peaks of narrow envelopes, and the scores skip those stretches.
  std::vector<signal_kernels::TemplateRun> m_templateRuns;
  std::vector<double> m_unitModel;

  // The cancel request of the fit under way (none outside fitPeaks). Every loop of the fit
  // whose length follows the data reads it at least every kCancelWork products, so that a
  // cancel ends a fit of any size within a moment.
  const CancelFlag* m_cancel = nullptr;
  static constexpr int64_t kCancelWork = int64_t(1) << 22;
  // Throws TaskCancelledException when the fit under way is cancelled.
  void throwIfCancelled() const;
};

}  // namespace raxoeng
