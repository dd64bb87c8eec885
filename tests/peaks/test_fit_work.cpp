// The work the fit asks of the model, counted: a fixed spectrum's fit builds no more models,
// makes no more trials (match scores) and computes no more score positions than it does now;
// refining each candidate only at the charges its points point at costs less than half the
// trials of every charge and keeps the truth; and the refinement's memory of the points it
// already evaluated saves trials without changing a bit of any peak.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <random>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/signal.h"
#include "eng/spectrum.h"
#include "same_peaks.h"
#include "fixture_rows.h"
#include "synthetic_profile.h"

namespace {

using PAL::SmartPtr;
using peaks_test::expectSamePeaks;
using peaks_test::expectSamePeaksAcrossAxes;
using peaks_test::sameBits;
using raxoeng::PeakColln;
using raxoeng::PeakPicker;
using raxoeng::ProcOpts;
using raxoeng::Spectrum;

struct Envelope {
  double mz;
  int16_t charge;
  double height;
};

// 30 envelopes of charges 1 to 4, heights over two decades, in 110..1100.
std::vector<Envelope> envelopes(uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> where(112.0, 1094.0);
  std::uniform_real_distribution<double> logHeight(std::log(1000.0), std::log(100000.0));
  std::vector<Envelope> result;
  for (int e = 0; e < 30; ++e) {
    const double mz = where(random);
    const int16_t z = static_cast<int16_t>(1 + e % 4);
    const double height = std::exp(logHeight(random));
    result.push_back({mz, z, height});
  }
  return result;
}

// Their isotope centroids.
std::vector<raxoeng::SpectrumPoint> centroids(uint32_t seed)
{
  std::vector<raxoeng::SpectrumPoint> points;
  std::vector<double> terms;
  for (const Envelope& envelope : envelopes(seed)) {
    const double mz = envelope.mz;
    const int16_t z = envelope.charge;
    const double height = envelope.height;
    raxoeng::isotopeEnvelope(mz * z, terms);
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (terms[k] * height < 200.0) continue;
      points.push_back({mz + static_cast<double>(k) * raxoeng::Signal::kIsotopeSpacing / z, terms[k] * height});
    }
  }
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.mz < b.mz; });
  points.erase(std::unique(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.mz == b.mz; }),
               points.end());
  return points;
}

// The same envelopes as an even profile of 0.01 with a little noise on the signal.
std::vector<raxoeng::SpectrumPoint> profile(uint32_t seed)
{
  const std::vector<raxoeng::SpectrumPoint> peaks = centroids(seed);
  const double step = 0.01;
  const std::size_t count = 99001;
  std::vector<raxoeng::SpectrumPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {110.0 + static_cast<double>(i) * step, 0.0};
  const double sigma = 0.06 * 0.42466090014400937;
  std::mt19937 random(seed + 1);
  std::uniform_real_distribution<double> noise(0.0, 20.0);
  for (const raxoeng::SpectrumPoint& p : peaks) {
    const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>((p.mz - 110.0) / step);
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, centre - 12);
         i <= std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(count) - 1, centre + 12); ++i) {
      const double value = p.intensity * std::exp(-0.5 * std::pow((points[i].mz - p.mz) / sigma, 2));
      if (value > 1.0) points[i].intensity += value + noise(random);
    }
  }
  return points;
}

// The settings that find the charges: MS/MS charges up to 4, 100 points per Da, half-width 0.02.
ProcOpts suited()
{
  return peaks_test::suitedMsmsOptions();
}

SmartPtr<Spectrum> spectrumOf(bool centroided, const ProcOpts& options)
{
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  if (centroided) {
    record->formatCode = 0;
    *record->points = centroids(11);
  } else {
    record->formatCode = 1;
    record->profileState = 0;
    record->stepValue = 0.01;
    *record->points = profile(11);
  }
  SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, 2, 0), 700.0, raxoeng::kUnknownCharge,
                                           options, raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  return spectrum;
}

struct Counted {
  SmartPtr<PeakColln> peaks;
  raxoeng::Signal::FitWork work;
};

// How the search runs: each of its savings on (the default) or off.
struct Search {
  bool chooseCharges = true;
  bool localTemplates = true;
  bool stopWhenHopeless = true;
  bool polishWinnerOnly = true;
  bool boundForward = true;
};

Counted fit(bool centroided, bool recall, const Search& search = Search(), const ProcOpts& options = suited())
{
  const SmartPtr<Spectrum> spectrum = spectrumOf(centroided, options);
  PeakPicker picker{raxoeng::RefineParams()};
  picker.setRecallTrials(recall);
  picker.setChooseCharges(search.chooseCharges);
  picker.setLocalTemplates(search.localTemplates);
  picker.setStopWhenHopeless(search.stopWhenHopeless);
  picker.setPolishWinnerOnly(search.polishWinnerOnly);
  picker.setBoundForward(search.boundForward);
  raxoeng::CancelFlag cancel;
  std::vector<raxoeng::TargetMzEntry> none;
  Counted counted;
  counted.peaks = picker.findPeaks(*spectrum, options, raxoeng::FeatureFlags(false), 0.0, none, cancel,
                                   raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  counted.work = picker.fitWork();
  return counted;
}

struct Case {
  const char* name;
  bool centroided;
  // The models and trials the fit of this spectrum makes now, refining each candidate only at
  // the charges its points point at, on centroids the charges the envelope's own charge explains
  // only where its fit does not settle (or where a deferred charge's first model already matches
  // as well as that fit), ending at the first hopeless candidate, and polishing the winner alone
  // (at every charge 1 to 4: 8038 models in 7536 trials and 9218 in 8707; at the chosen charges,
  // waiting for the stop rule: 2289 in 1803 and 2614 in 2095; every charge chosen polished: 1276
  // in 749 and 1767 in 1260; each charge's forward differences run to their end: 1251 in 724 and
  // 1486 in 979, the profile's refused candidates too few to save any): more is work come back.
  uint64_t modelCeiling;
  uint64_t trialCeiling;
  // The score positions it computes now, rebuilding templates only about each candidate (over
  // every position nearer to it: 980932 and 1024716; 124 more on centroids since a refused
  // candidate's model ends its refinement sooner and leaves a little more to rescore): more is
  // scoring work come back.
  uint64_t positionCeiling;
};

const Case kCases[] = {
    {"centroided", true, 1209, 682, 518512},
    {"profile", false, 1486, 979, 531664},
};

// The share of the envelopes found with their charge: a peak within 0.01 of the monoisotopic
// m/z at the envelope's charge.
double foundWithCharge(const PeakColln& peaks)
{
  const std::vector<Envelope> truth = envelopes(11);
  std::size_t right = 0;
  for (const Envelope& e : truth) {
    for (const raxoeng::Peak& p : peaks.peaks()) {
      if (std::fabs(p.mz - e.mz) <= 0.01 && p.charge == e.charge) {
        ++right;
        break;
      }
    }
  }
  return static_cast<double>(right) / static_cast<double>(truth.size());
}

// The share of the peaks that lie within 0.01 of an envelope's monoisotopic m/z.
double precision(const PeakColln& peaks)
{
  const std::vector<Envelope> truth = envelopes(11);
  std::size_t known = 0;
  for (const raxoeng::Peak& p : peaks.peaks()) {
    for (const Envelope& e : truth) {
      if (std::fabs(p.mz - e.mz) <= 0.01) {
        ++known;
        break;
      }
    }
  }
  return peaks.peaks().empty() ? 0.0 : static_cast<double>(known) / static_cast<double>(peaks.peaks().size());
}

// The envelope found: a peak within 0.01 of its monoisotopic m/z at its charge.
bool foundIn(const PeakColln& peaks, const Envelope& e)
{
  for (const raxoeng::Peak& p : peaks.peaks()) {
    if (std::fabs(p.mz - e.mz) <= 0.01 && p.charge == e.charge) return true;
  }
  return false;
}

// The peak lies within 0.01 of an envelope's monoisotopic m/z.
bool knownIn(const std::vector<Envelope>& truth, const raxoeng::Peak& p)
{
  for (const Envelope& e : truth) {
    if (std::fabs(p.mz - e.mz) <= 0.01) return true;
  }
  return false;
}

using peaks_test::fixtureRows;

// A crowded ion-trap MS/MS scan of 25 weak, wide envelopes over a noise floor (tests/data), as an
// mzXML profile scan (regridded), and its envelopes.
SmartPtr<Spectrum> weakIonTrapScan()
{
  return peaks_test::preparedScan(peaks_test::fixturePoints("weak_ion_trap_scan.txt"), suited(), 511.96606, 2);
}

std::vector<Envelope> weakIonTrapTruth()
{
  std::vector<Envelope> truth;
  for (const auto& [mz, charge] : fixtureRows("weak_ion_trap_scan.truth.txt")) {
    truth.push_back({mz, static_cast<int16_t>(charge), 0.0});
  }
  return truth;
}

TEST(FitWork, TrialsOfAFixedSpectrumDoNotGrowBack)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Counted counted = fit(c.centroided, true);
    ASSERT_GT(counted.peaks->peaks().size(), 20u);
    // Every trial builds a model; the templates and subtractions build the others.
    EXPECT_GT(counted.work.models, counted.work.trials);
    EXPECT_GT(counted.work.positions, 0u);
    EXPECT_GT(counted.work.recalled, 0u);
    EXPECT_LE(counted.work.models, c.modelCeiling) << "trials " << counted.work.trials << ", positions " << counted.work.positions;
    EXPECT_LE(counted.work.trials, c.trialCeiling) << "recalled " << counted.work.recalled;
    EXPECT_LE(counted.work.positions, c.positionCeiling);
  }
}

// Refined only at the charges its points point at, a candidate costs less than half the trials
// of the refinement at every charge, and the list holds the envelopes at their charges at
// least as well, and no more peaks that are none.
TEST(FitWork, ChosenChargesHalveTheTrialsAndKeepTheTruth)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Search everyCharge;
    everyCharge.chooseCharges = false;
    const Counted chosen = fit(c.centroided, true);
    const Counted every = fit(c.centroided, true, everyCharge);
    EXPECT_LT(2 * chosen.work.trials, every.work.trials);
    EXPECT_LT(2 * chosen.work.models, every.work.models);
    EXPECT_GE(foundWithCharge(*chosen.peaks), foundWithCharge(*every.peaks));
    EXPECT_GE(foundWithCharge(*chosen.peaks), 0.9);
    EXPECT_GE(precision(*chosen.peaks), precision(*every.peaks));
  }
}

// Without its memory the refinement evaluates every point again: exactly the trials recalled
// are made once more, and every peak is the same to the bit.
TEST(FitWork, RecalledTrialsChangeNoPeak)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Counted with = fit(c.centroided, true);
    const Counted without = fit(c.centroided, false);
    EXPECT_EQ(without.work.recalled, 0u);
    EXPECT_EQ(without.work.trials, with.work.trials + with.work.recalled);
    EXPECT_EQ(without.work.models, with.work.models + with.work.recalled);
    EXPECT_EQ(without.work.positions, with.work.positions);
    expectSamePeaks(*without.peaks, *with.peaks);
  }
}

// Templates rebuilt only about each candidate compute far fewer score positions than templates
// rebuilt over every position nearer to the candidate, and the list holds the envelopes at their
// charges as well, and no more peaks that are none.
TEST(FitWork, TemplatesAboutTheCandidateHalveThePositionsAndKeepTheTruth)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Search everywhere;
    everywhere.localTemplates = false;
    const Counted local = fit(c.centroided, true);
    const Counted wide = fit(c.centroided, true, everywhere);
    EXPECT_LT(10 * local.work.positions, 6 * wide.work.positions);
    EXPECT_GE(foundWithCharge(*local.peaks), foundWithCharge(*wide.peaks));
    EXPECT_GE(precision(*local.peaks), precision(*wide.peaks));
  }
}

// The refinement spends its trials on the candidates that may be kept: each charge's refinement
// ends after its forward differences, the winner alone is refined with both passes where its
// height may make it a peak, and a candidate whose score implies a height under the minimum is
// refined at its named charge alone. That costs fewer trials and models than both passes at every
// charge chosen (on the profile at least a fifth fewer trials; on centroids most candidates are
// refined at their own charge alone, the others deferred, and little is saved), and the list
// holds the envelopes at their charges as well, and no more peaks that are none.
TEST(FitWork, TheWinnerAlonePolishedKeepsTheTruthForFewerTrials)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Search everyPolished;
    everyPolished.polishWinnerOnly = false;
    const Counted winner = fit(c.centroided, true);
    const Counted every = fit(c.centroided, true, everyPolished);
    EXPECT_LT(winner.work.trials, every.work.trials);
    if (!c.centroided) EXPECT_LT(5 * winner.work.trials, 4 * every.work.trials);
    EXPECT_LT(winner.work.models, every.work.models);
    EXPECT_GE(foundWithCharge(*winner.peaks), foundWithCharge(*every.peaks));
    EXPECT_GE(precision(*winner.peaks), precision(*every.peaks));
  }
}

// A charge whose forward differences move to a model far under the minimum signal-to-noise ratio
// ends there: that model is neither polished nor kept, and its refinement is not followed
// further. On a crowded scan of weak, wide envelopes over a noise floor (an ion trap's; most of
// its candidates are refused) that saves at least a tenth of the trials, on the fixed centroided
// spectrum some, on the fixed profile (hardly a candidate refused) none is added; every list
// holds the envelopes at their charges as well, and no more peaks that are none.
TEST(FitWork, HopelessChargesEndTheirRefinementAndKeepTheTruth)
{
  struct Bounded {
    const char* name;
    std::function<SmartPtr<Spectrum>()> spectrum;
    std::vector<Envelope> truth;
    // The least saving, as tenths of the unbounded trials.
    uint64_t tenthsSaved;
    bool someSaved;
  };
  const Bounded cases[] = {
      {"centroided", [] { return spectrumOf(true, suited()); }, envelopes(11), 0, true},
      {"profile", [] { return spectrumOf(false, suited()); }, envelopes(11), 0, false},
      {"weak ion trap", [] { return weakIonTrapScan(); }, weakIonTrapTruth(), 1, true},
  };
  for (const Bounded& c : cases) {
    SCOPED_TRACE(c.name);
    const SmartPtr<Spectrum> spectrum = c.spectrum();
    auto run = [&](bool bound, uint64_t& trials) {
      PeakPicker picker{raxoeng::RefineParams()};
      picker.setBoundForward(bound);
      raxoeng::CancelFlag cancel;
      std::vector<raxoeng::TargetMzEntry> none;
      const SmartPtr<PeakColln> peaks = picker.findPeaks(*spectrum, suited(), raxoeng::FeatureFlags(false), 0.0,
                                                         none, cancel, raxoeng::EventSocketPtr(),
                                                         raxoeng::ProgressPtr());
      trials = picker.fitWork().trials;
      return peaks;
    };
    uint64_t boundedTrials = 0;
    uint64_t fullTrials = 0;
    const SmartPtr<PeakColln> bounded = run(true, boundedTrials);
    const SmartPtr<PeakColln> full = run(false, fullTrials);
    EXPECT_LE(boundedTrials, fullTrials);
    if (c.someSaved) {
      EXPECT_LT(boundedTrials, fullTrials);
    }
    EXPECT_LE(10 * boundedTrials, (10 - c.tenthsSaved) * fullTrials) << boundedTrials << " of " << fullTrials;
    ASSERT_GT(full->peaks().size(), 10u);
    std::size_t boundedKnown = 0;
    std::size_t fullKnown = 0;
    for (const Envelope& e : c.truth) {
      const bool inFull = foundIn(*full, e);
      if (inFull) {
        EXPECT_TRUE(foundIn(*bounded, e)) << e.mz << " at charge " << e.charge;
      }
    }
    for (const raxoeng::Peak& p : bounded->peaks()) boundedKnown += knownIn(c.truth, p) ? 1 : 0;
    for (const raxoeng::Peak& p : full->peaks()) fullKnown += knownIn(c.truth, p) ? 1 : 0;
    EXPECT_LE(bounded->peaks().size() - boundedKnown, full->peaks().size() - fullKnown);
  }
}

// The end at a hopeless candidate leaves out only candidates that would have been refused: the
// peaks are the same to the bit, for at least a sixth fewer trials (measured with each charge's
// forward differences run to their end, which the weak candidates the stop rule waits for spend
// most of).
TEST(FitWork, HopelessCandidatesEndTheFitWithTheSamePeaks)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Search ending;
    ending.boundForward = false;
    Search waits = ending;
    waits.stopWhenHopeless = false;
    const Counted ends = fit(c.centroided, true, ending);
    const Counted waited = fit(c.centroided, true, waits);
    EXPECT_LT(6 * ends.work.trials, 5 * waited.work.trials);
    expectSamePeaks(*ends.peaks, *waited.peaks);
  }
}

// On the defaults' grid (centroids uncentroided at 10 points per Da, too coarse for the
// expected width) neither saving applies: the same work and the same peaks with them on or off.
TEST(FitWork, CoarseGridsSearchAsBefore)
{
  Search neither;
  neither.localTemplates = false;
  neither.stopWhenHopeless = false;
  neither.boundForward = false;
  const Counted on = fit(true, true, Search(), ProcOpts());
  const Counted off = fit(true, true, neither, ProcOpts());
  {
    ASSERT_GT(on.peaks->peaks().size(), 10u);
    EXPECT_EQ(on.work.models, off.work.models);
    EXPECT_EQ(on.work.trials, off.work.trials);
    EXPECT_EQ(on.work.positions, off.work.positions);
    expectSamePeaks(*on.peaks, *off.peaks);
  }
}

// On centroids the charges the own charge explains wait for its fit, and are not refined where
// it settles: the fixed centroided spectrum costs three tenths fewer trials than the same grid
// taken as a profile (every charge chosen refined; the charges that lose end after their forward
// differences, so a charge left out saves less than a whole refinement), and every peak is the
// same to the bit.
TEST(FitWork, CentroidsDeferredChargesChangeNoPeak)
{
  const ProcOpts options = suited();
  const SmartPtr<Spectrum> centroided = spectrumOf(true, options);
  ASSERT_TRUE(centroided->fromCentroids());
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 1;
  record->profileState = 0;
  record->stepValue = centroided->stepping();
  *record->points = centroided->points();
  SmartPtr<Spectrum> asProfile(new Spectrum(record, raxoeng::ScanType(0, 2, 0), 700.0, raxoeng::kUnknownCharge,
                                            options, raxoeng::EventSocketPtr()));
  asProfile->prepare(raxoeng::EventSocketPtr());
  ASSERT_FALSE(asProfile->fromCentroids());
  auto run = [&](const Spectrum& spectrum) {
    PeakPicker picker{raxoeng::RefineParams()};
    raxoeng::CancelFlag cancel;
    std::vector<raxoeng::TargetMzEntry> none;
    Counted counted;
    counted.peaks = picker.findPeaks(spectrum, options, raxoeng::FeatureFlags(false), 0.0, none, cancel,
                                     raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    counted.work = picker.fitWork();
    return counted;
  };
  const Counted deferred = run(*centroided);
  const Counted every = run(*asProfile);
  EXPECT_LT(10 * deferred.work.trials, 7 * every.work.trials);
  // The centroids' grid keeps its own straight axis, the profile's is fitted to the same points:
  // the scores move in their last bits, and a handful of positions with them.
  EXPECT_NEAR(static_cast<double>(deferred.work.positions), static_cast<double>(every.work.positions),
              1e-4 * static_cast<double>(every.work.positions));
  ASSERT_GT(deferred.peaks->peaks().size(), 20u);
  expectSamePeaksAcrossAxes(*deferred.peaks, *every.peaks);
}

// On centroids, a charge waits for the envelope's own charge only where it cannot win: a point
// a stray centroid or a neighbouring envelope puts a quarter or a half below or above the top
// of a low-mass envelope (whose first isotope is nearly all of it, so that a fit at a charge
// twice its own settles too) does not hide its own charge, and the list is the one every
// charge chosen gives (the same grid taken as a profile).
struct StrayCase {
  const char* name;
  std::vector<raxoeng::SpectrumPoint> points;
  double mz;
  int16_t charge;
  // The settings: 0 for the suited ones, else charges up to maxCharge and this uncentroiding
  // half-width (a wide one, whose peaks are too wide to tell the spacing of the top charge).
  int16_t maxCharge = 0;
  double halfWidth = 0.0;
};

const StrayCase kStrayCases[] = {
    {"2+ with a stray a quarter below", {{111.6705, 202.0}, {111.9134, 3917.0}, {112.4148, 557.5}, {112.5448, 690.5}},
     111.9134, 2},
    {"1+ with a stray a quarter below", {{147.653, 217.8}, {147.8905, 4179.6}, {148.8934, 393.9}, {149.2253, 1449.8}},
     147.8905, 1},
    {"1+ with a 2+ a quarter above",
     {{252.3345, 67250.2}, {252.5762, 16660.4}, {253.0777, 5378.7}, {253.3374, 10845.3}, {253.5791, 868.2}},
     252.3345, 1},
    {"2+ with a 1+ a quarter above",
     {{192.0639, 18096.8}, {192.3112, 2682.0}, {192.5653, 4437.1}, {193.0668, 544.0}, {193.3141, 329.2}}, 192.0639,
     2},
    {"6+ on peaks too wide to tell its spacing, 3+ shown",
     {{281.1671, 62.8},
      {285.1678, 77.0},
      {285.3797, 228.8},
      {296.3941, 34433.6},
      {296.5612, 39159.1},
      {296.7284, 22266.5},
      {296.8956, 8440.7},
      {297.0627, 2399.8},
      {307.4759, 257.0},
      {308.1814, 262.0},
      {311.7294, 236.0}},
     296.3941,
     6,
     6,
     0.05},
};

TEST(FitWork, CentroidsAStrayPointKeepsTheEnvelopesCharge)
{
  for (const StrayCase& c : kStrayCases) {
    SCOPED_TRACE(c.name);
    ProcOpts options = suited();
    if (c.maxCharge != 0) {
      options.setMaxPeakCharge(raxoeng::optionScanType(2), c.maxCharge);
      options.setUncentroidingHalfWidth(raxoeng::optionScanType(2), c.halfWidth);
    }
    SmartPtr<raxoeng::DsSpectrum> centroidRecord(new raxoeng::DsSpectrum());
    centroidRecord->formatCode = 0;
    *centroidRecord->points = c.points;
    SmartPtr<Spectrum> centroided(new Spectrum(centroidRecord, raxoeng::ScanType(0, 2, 0), 700.0,
                                               raxoeng::kUnknownCharge, options, raxoeng::EventSocketPtr()));
    centroided->prepare(raxoeng::EventSocketPtr());
    ASSERT_TRUE(centroided->fromCentroids());
    SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
    record->formatCode = 1;
    record->profileState = 0;
    record->stepValue = centroided->stepping();
    *record->points = centroided->points();
    SmartPtr<Spectrum> asProfile(new Spectrum(record, raxoeng::ScanType(0, 2, 0), 700.0, raxoeng::kUnknownCharge,
                                              options, raxoeng::EventSocketPtr()));
    asProfile->prepare(raxoeng::EventSocketPtr());
    auto run = [&](const Spectrum& spectrum) {
      PeakPicker picker{raxoeng::RefineParams()};
      raxoeng::CancelFlag cancel;
      std::vector<raxoeng::TargetMzEntry> none;
      return picker.findPeaks(spectrum, options, raxoeng::FeatureFlags(false), 0.0, none, cancel,
                              raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    };
    const SmartPtr<PeakColln> deferred = run(*centroided);
    const SmartPtr<PeakColln> every = run(*asProfile);
    const raxoeng::Peak* found = nullptr;
    for (const raxoeng::Peak& peak : deferred->peaks()) {
      if (std::fabs(peak.mz - c.mz) <= 0.01 && (found == nullptr || peak.rank < found->rank)) found = &peak;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::abs(static_cast<int>(found->charge)), c.charge);
    const std::vector<raxoeng::Peak>& a = deferred->peaks();
    const std::vector<raxoeng::Peak>& b = every->peaks();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The centroids' own straight axis beside the profile's fitted one (see expectSamePeaksAcrossAxes).
      EXPECT_NEAR(a[i].mz, b[i].mz, 1e-6) << "peak " << i;
      EXPECT_EQ(a[i].charge, b[i].charge) << "peak " << i;
    }
  }
}


// An ion-trap scan: wide peaks (FWHM about 0.2) over a floor stored without it, envelopes of
// charges 1 to 3 from near the minimum signal-to-noise ratio up. A weak candidate's score, taken
// at the expected width, names a charge that is not its envelope's (charge 1 for the charge 2
// envelope at 401.05) and implies a height under the minimum that its fit passes: refined at
// that charge alone it would be kept at the wrong one. Where the winner alone is polished, every
// envelope the refinement of every charge finds at its charge is found at it, for fewer trials.
TEST(FitWork, WeakWideEnvelopesKeepTheirChargesWhenTheWinnerAloneIsPolished)
{
  const ProcOpts options = suited();
  const std::vector<Envelope> truth = weakIonTrapTruth();
  ASSERT_EQ(truth.size(), 25u);
  const SmartPtr<Spectrum> spectrum = weakIonTrapScan();
  auto run = [&](bool winnerOnly, std::vector<bool>& right) {
    PeakPicker picker{raxoeng::RefineParams()};
    picker.setPolishWinnerOnly(winnerOnly);
    raxoeng::CancelFlag cancel;
    std::vector<raxoeng::TargetMzEntry> none;
    const SmartPtr<PeakColln> peaks = picker.findPeaks(*spectrum, options, raxoeng::FeatureFlags(false), 0.0, none,
                                                       cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    right.assign(truth.size(), false);
    for (std::size_t e = 0; e < truth.size(); ++e) {
      for (const raxoeng::Peak& p : peaks->peaks()) {
        if (std::fabs(p.mz - truth[e].mz) <= 0.01 && p.charge == truth[e].charge) right[e] = true;
      }
    }
    return picker.fitWork().trials;
  };
  std::vector<bool> winnerOnly;
  std::vector<bool> every;
  const uint64_t winnerTrials = run(true, winnerOnly);
  const uint64_t everyTrials = run(false, every);
  EXPECT_LT(winnerTrials, everyTrials);
  ASSERT_GT(std::count(every.begin(), every.end(), true), 20);
  for (std::size_t e = 0; e < truth.size(); ++e) {
    if (every[e]) {
      EXPECT_TRUE(winnerOnly[e]) << truth[e].mz << " at charge " << truth[e].charge;
    }
  }
}

}  // namespace
