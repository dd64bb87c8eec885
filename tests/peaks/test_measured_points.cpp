// A peak only where the points as measured show one, whatever the floor, the threshold the
// profile was stored with and the noise law: profiles stored without their floor at a threshold
// far above it, and small counts of ions (Poisson) with the points that counted none left out. At
// the grid a user of a 0.01 Da profile
// chooses (100 points per Da) and charges up to 4, unless a case says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "synthetic_profile.h"

namespace {

using PAL::SmartPtr;
using peaks_test::preparedScan;
using peaks_test::Envelope;
using raxoeng::Spectrum;
using raxoeng::SpectrumPoints;

// Fragments of charge 1 to 4 over m/z 150-1400 (or [from, to]), FWHM 0.05, each isotope peak's
// area log-uniform over [low, high].
std::vector<Envelope> fragments(uint32_t seed, int count, double low, double high, double from = 150.0,
                                double to = 1400.0)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> where(from, to);
  std::uniform_real_distribution<double> logTotal(std::log(low), std::log(high));
  std::vector<Envelope> result;
  for (int i = 0; i < count; ++i) {
    result.push_back({where(random), static_cast<int16_t>(1 + i % 4), std::exp(logTotal(random)), 0.05});
  }
  std::sort(result.begin(), result.end(), [](const Envelope& a, const Envelope& b) { return a.mz < b.mz; });
  return result;
}

// The points above `threshold` of a profile every 0.01 over m/z 100-1500 on a floor of 5 with
// noise 2 (the peaks with a relative noise of 3%); every point where `threshold` is below 0.
SpectrumPoints aboveThreshold(const std::vector<Envelope>& envelopes, uint32_t seed, double threshold,
                              double floorLevel = 5.0, double floorNoise = 2.0)
{
  SpectrumPoints points = peaks_test::syntheticProfile(100.0, 1500.0, 100.0, envelopes, 0.0, 0.0, seed);
  std::mt19937 random(seed + 1000);
  std::normal_distribution<double> relative(0.0, 0.03);
  std::normal_distribution<double> floor(floorLevel, floorNoise);
  SpectrumPoints kept;
  for (raxoeng::SpectrumPoint& p : points) {
    p.intensity = std::max(0.0, p.intensity * (1.0 + relative(random)) + floor(random));
    if (p.intensity > threshold) kept.push_back(p);
  }
  return kept;
}

// Ion counts every 0.01 (or every 1 / `samplesPerDa`) over m/z 100-1500: a Poisson draw of the
// envelopes' signal plus a carpet of `carpet` stray ions a point, the points that counted none left
// out, each count written as `gain` units (a detector that gives several units per ion).
SpectrumPoints ionCounts(const std::vector<Envelope>& envelopes, uint32_t seed, double carpet, double from = 100.0,
                         double to = 1500.0, double samplesPerDa = 100.0, double gain = 1.0)
{
  const SpectrumPoints signal = peaks_test::syntheticProfile(from, to, samplesPerDa, envelopes, 0.0, 0.0, seed);
  std::mt19937 random(seed + 2000);
  SpectrumPoints kept;
  for (const raxoeng::SpectrumPoint& p : signal) {
    std::poisson_distribution<int> ions(std::max(0.0, p.intensity) + carpet);
    const int count = ions(random);
    if (count > 0) kept.push_back({p.mz, gain * static_cast<double>(count)});
  }
  return kept;
}

using Found = peaks_test::TruthMatch;

struct Fitted {
  Found found;
  uint64_t trials = 0;  // the trials (match scores) the fit made
};

// The peaks of one MS/MS profile scan as an mzXML scan delivers it (format 3, regridded), and the
// fit's work. At `pointsPerDa` 0, the engine's defaults (10 points per Da, charges up to 2).
Fitted fittedWithWork(const SpectrumPoints& points, const std::vector<Envelope>& envelopes, uint32_t pointsPerDa,
                      bool stopWhenHopeless = true)
{
  raxoeng::ProcOpts options;
  if (pointsPerDa != 0) {
    options.setRegriddingPointsPerDa(raxoeng::optionScanType(2), pointsPerDa);
    options.setMaxPeakCharge(raxoeng::optionScanType(2), 4);
  }
  const SmartPtr<Spectrum> spectrum = preparedScan(points, options);
  raxoeng::PeakPicker picker;
  picker.setStopWhenHopeless(stopWhenHopeless);
  raxoeng::CancelFlag cancel;
  const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel,
                                                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  return {peaks_test::matchTruth(peaks->peaks(), envelopes), picker.fitWork().trials};
}

Found detected(const SpectrumPoints& points, const std::vector<Envelope>& envelopes, uint32_t pointsPerDa)
{
  return fittedWithWork(points, envelopes, pointsPerDa).found;
}

// At least `least` envelopes found and at most `most` peaks near none, the case named with its figures.
void expectFound(const Found& found, std::size_t least, std::size_t most, const std::string& label)
{
  const std::string name = label + ": " + std::to_string(found.peaks) + " peaks, " +
                           std::to_string(found.envelopes) + " envelopes, " + std::to_string(found.unexplained) +
                           " near none";
  EXPECT_GE(found.envelopes, least) << name;
  EXPECT_LE(found.unexplained, most) << name;
}

}  // namespace

TEST(MeasuredPoints, AThresholdFarAboveTheFloorInventsNoPeaks)
{
  // Stored without a floor of 5 at 100 or 200 (a converter's absolute threshold), the points left
  // out stood at half the least point kept, a plateau ten times the floor under the weak
  // fragments: 8 to 13 broad envelopes (the widest width, charges 2-4) a scan near no fragment,
  // and 23-25 (100) or 12-15 (200) fragments found of the 31-36 and 21-26 found now.
  struct Case {
    double threshold;
    std::size_t found;  // of 40 fragments at least
  };
  for (const Case& c : {Case{100.0, 30}, Case{200.0, 20}}) {
    for (const uint32_t seed : {5u, 6u, 7u}) {
      const std::string name = "threshold " + std::to_string(static_cast<int>(c.threshold)) + ", seed " +
                               std::to_string(seed);
      const std::vector<Envelope> envelopes = fragments(seed, 40, 800.0, 32000.0);
      const Found found = detected(aboveThreshold(envelopes, seed, c.threshold), envelopes, 100);
      EXPECT_GE(found.envelopes, c.found) << name << ": " << found.peaks << " peaks, " << found.unexplained << " unexplained";
      EXPECT_LE(found.unexplained, 3u) << name << ": " << found.peaks << " peaks, " << found.envelopes << " fragments";
    }
  }
}

TEST(MeasuredPoints, IonCountsGivePeaksOnlyWhereTheIonsAre)
{
  // Envelopes of a few to some tens of ions at their top over a carpet of 0.02 stray ions a
  // point, the points that counted none left out: the counts between them were drawn as lines and
  // a carpet of broad envelopes was fitted on them, 90% of about 300 peaks near no envelope.
  for (const uint32_t seed : {5u, 6u}) {
    const std::vector<Envelope> envelopes = fragments(seed, 25, 20.0, 400.0);
    const Found found = detected(ionCounts(envelopes, seed, 0.02), envelopes, 100);
    const std::string name = "seed " + std::to_string(seed) + ": " + std::to_string(found.peaks) + " peaks, " +
                             std::to_string(found.envelopes) + " envelopes";
    EXPECT_GE(found.envelopes, 10u) << name;
    EXPECT_LE(found.unexplained * 5, found.peaks) << name;
  }
}

TEST(MeasuredPoints, IonCountsOnEveryCarpetGivePeaksOnlyWhereTheIonsAre)
{
  // Envelopes of a few to some tens of ions at their top over carpets of stray ions from a few
  // hundredths of an ion a point to one: a peak is a place that counts more ions than the carpet
  // the spectrum shows (and the envelopes fitted before) would by chance. Lines drawn from one lone
  // count to the next stood at many times the ions counted and made broad envelopes of the carpet;
  // a test tuned to one carpet let a denser one through.
  struct Case {
    double carpet;
    std::size_t found;        // of 25 envelopes at least, each seed
    std::size_t unexplained;  // peaks near no envelope at most, each seed
  };
  // Found and near none as the counts allow, each seed: 22-24 / 1-4 on 0.02 down to 14-18 / 0-1 on 1.
  for (const Case& c : {Case{0.02, 20, 5}, Case{0.05, 19, 3}, Case{0.2, 17, 3}, Case{0.5, 17, 3}, Case{1.0, 12, 3}}) {
    for (const uint32_t seed : {5u, 6u, 7u}) {
      const std::vector<Envelope> envelopes = fragments(seed, 25, 20.0, 400.0);
      const Found found = detected(ionCounts(envelopes, seed, c.carpet), envelopes, 100);
      expectFound(found, c.found, c.unexplained,
                  "carpet " + std::to_string(c.carpet) + ", seed " + std::to_string(seed));
    }
  }
}

namespace {

// The points of a profile every 0.01 over m/z 100-1500 as an instrument that rounds its
// intensities stores them: the envelopes with a relative noise of 3% on a floor of `floor` with
// noise `spread`, each point rounded to a whole number, the points at or below `threshold` left out
// (none below 0). The floor's noise is not the counting law's, though some point rounds to 1.
SpectrumPoints rounded(const std::vector<Envelope>& envelopes, uint32_t seed, double floor, double spread,
                       double threshold)
{
  SpectrumPoints points = peaks_test::syntheticProfile(100.0, 1500.0, 100.0, envelopes, 0.0, 0.0, seed);
  std::mt19937 random(seed + 3000);
  std::normal_distribution<double> relative(0.0, 0.03);
  std::normal_distribution<double> level(floor, spread);
  SpectrumPoints kept;
  for (raxoeng::SpectrumPoint& p : points) {
    p.intensity = std::round(std::max(0.0, p.intensity * (1.0 + relative(random)) + level(random)));
    if (p.intensity > threshold || threshold < 0.0) kept.push_back(p);
  }
  return kept;
}

// Whether the points, delivered as an mzXML profile scan and put on a grid of `pointsPerDa`, are
// taken for counts of ions, and for counts their law judges.
std::pair<bool, bool> countedAs(const SpectrumPoints& points, uint32_t pointsPerDa)
{
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(raxoeng::optionScanType(2), pointsPerDa);
  const SmartPtr<Spectrum> spectrum = preparedScan(points, options);
  return {spectrum->counted(), spectrum->ionCounted()};
}

}  // namespace

TEST(MeasuredPoints, RoundedIntensitiesAreNotJudgedAsIonCounts)
{
  // Whole numbers whose least above 0 is 1 are not always counts of ions: an instrument that
  // rounds its intensities reaches 1 at a few points of a floor of 5 or 20, or of the flanks of
  // heights in the thousands. Judged by the law of counts (a carpet measured and subtracted, the
  // Poisson tail, zeros put beside every point) such profiles lost envelopes at the default grid:
  // 3 to 4 of every 100 of the generated runs, from 46.2 to 43.8% (floor 5 +- 2) and from 48.7 to
  // 45.8% (floor 20 +- 5). Their single units are a few in a hundred points at most; counts of
  // ions on a carpet, or envelopes of a few to some hundreds of ions, hold one in ten or more. (A
  // noiseless profile cut at whole numbers holds as many ones in its flanks as counts without a
  // carpet do, and is not told from them.)
  struct Case {
    const char* name;
    SpectrumPoints points;
    bool ionCounted;  // on the grid of 100 points per Da, which resolves the sampling
  };
  const std::vector<Envelope> envelopes = fragments(5, 40, 800.0, 32000.0);
  const std::vector<Envelope> ions = fragments(5, 25, 20.0, 400.0);
  const std::vector<Envelope> manyIons = fragments(5, 25, 200.0, 4000.0);
  const std::vector<Case> cases = {
      {"floor 5 +- 2, rounded", rounded(envelopes, 5, 5.0, 2.0, -1.0), false},
      {"floor 5 +- 2, rounded, zeros left out", rounded(envelopes, 5, 5.0, 2.0, 0.0), false},
      {"floor 20 +- 5, rounded", rounded(envelopes, 5, 20.0, 5.0, -1.0), false},
      {"ion counts on 0.02 a point", ionCounts(ions, 5, 0.02), true},
      {"ion counts on 1 a point", ionCounts(ions, 5, 1.0), true},
      // A detector that gives 5 units per ion: counts still, the least point one ion.
      {"ion counts on 0.02 a point, 5 units an ion", ionCounts(ions, 5, 0.02, 100.0, 1500.0, 100.0, 5.0), true},
      // Envelopes alone: no carpet for the law to tell a peak from.
      {"ion counts, no carpet, envelopes of some hundreds", ionCounts(manyIons, 5, 0.0), false},
  };
  for (const Case& c : cases) {
    for (const uint32_t pointsPerDa : {10u, 100u}) {
      const std::pair<bool, bool> judged = countedAs(c.points, pointsPerDa);
      // Whole numbers reaching 1 keep the counting noise they had (Spectrum::counted).
      EXPECT_TRUE(judged.first) << c.name << ", " << pointsPerDa << " points per Da";
      // A grid point of the default grid averages ten points as sampled: not judged by the law.
      EXPECT_EQ(judged.second, c.ionCounted && pointsPerDa == 100) << c.name << ", " << pointsPerDa << " points per Da";
    }
  }
  // Their lists at the default grid, against the truth: as many envelopes as the same profile
  // unrounded gives, less one at most.
  for (const uint32_t seed : {5u, 6u}) {
    const std::vector<Envelope> truth = fragments(seed, 40, 800.0, 32000.0);
    const Found whole = detected(rounded(truth, seed, 5.0, 2.0, -1.0), truth, 10);
    SpectrumPoints unrounded = rounded(truth, seed, 5.0, 2.0, -1.0);
    for (raxoeng::SpectrumPoint& p : unrounded) p.intensity += 0.25;
    const Found exact = detected(unrounded, truth, 10);
    EXPECT_GE(whole.envelopes + 1, exact.envelopes)
        << "seed " << seed << ": " << whole.envelopes << " rounded, " << exact.envelopes << " with 0.25 added";
  }
}

namespace {

// The peaks of `scans` MS/MS profile scans of the same envelopes, each its own counts on a carpet
// of `carpet` stray ions a point, delivered as mzXML scans and summed as a scan group sums them,
// on a grid of `pointsPerDa`; with whether the sum was judged by the law of counts.
std::pair<Found, bool> summedCounts(const std::vector<Envelope>& envelopes, uint32_t seed, double carpet, int scans,
                                    uint32_t pointsPerDa)
{
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(raxoeng::optionScanType(2), pointsPerDa);
  options.setMaxPeakCharge(raxoeng::optionScanType(2), 4);
  SmartPtr<Spectrum> sum;
  for (int k = 0; k < scans; ++k) {
    SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
    record->formatCode = 3;
    record->profileState = 1;
    *record->points = ionCounts(envelopes, seed * 10 + static_cast<uint32_t>(k), carpet);
    SmartPtr<Spectrum> one(
        new Spectrum(record, raxoeng::ScanType(0, 2, 0), 1500.0, 2, options, raxoeng::EventSocketPtr()));
    if (!sum) {
      sum = one;
    } else {
      sum->merge(one, raxoeng::EventSocketPtr());
    }
  }
  sum->prepare(raxoeng::EventSocketPtr());
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*sum, raxoeng::FeatureFlags(false), cancel,
                                                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  return {peaks_test::matchTruth(peaks->peaks(), envelopes), sum->ionCounted()};
}

}  // namespace

TEST(MeasuredPoints, TheLawOfCountsJudgesOnlyAFineGridOverACarpet)
{
  // The law of counts (a carpet measured and subtracted, the Poisson tail, zeros beside every
  // count) judges counts on a grid that resolves their sampling and over a carpet of stray ions.
  // Applied on the default grid (a grid point the mean of ten points as sampled, counted and left
  // out), it lost envelopes with their charge, most on summed scans; applied to envelopes alone
  // (no carpet: the points between them counted none), it took the ions of the envelopes for a
  // carpet and let their residues through, 3.7 points less precise. There the measured-points test
  // judges them, as it judges any profile.
  struct Case {
    const char* name;
    double carpet;
    int scans;
    uint32_t pointsPerDa;
    bool law;                 // judged by the law of counts
    std::size_t withCharge;   // of 25 envelopes found with their charge at least, each seed
    std::size_t unexplained;  // peaks near no envelope at most, each seed
  };
  const std::vector<Case> cases = {
      {"no carpet, 100 points per Da", 0.0, 1, 100, false, 10, 2},
      {"carpet 0.02, 10 points per Da", 0.02, 1, 10, false, 9, 17},
      {"carpet 0.2, 10 points per Da", 0.2, 1, 10, false, 6, 7},
      {"carpet 0.02, 4 scans summed, 10 points per Da", 0.02, 4, 10, false, 16, 20},
      {"carpet 0.02, 4 scans summed, 100 points per Da", 0.02, 4, 100, true, 23, 2},
  };
  // Each seed now / judged by the law everywhere, with charge and near none: no carpet 18/20 0/1,
  // 11/20 2/4, 10/20 0/4; summed at 10 points per Da 16/14, 17/15, 19/16 with charge (single
  // scans at 10 points per Da as the measured-points test gives them, 7-13 with charge).
  // The default grid is coarse for envelopes of a few ions either way: the bounds there hold
  // what the measured-points test gives, and the summed scans what the law lost.
  for (const Case& c : cases) {
    for (const uint32_t seed : {5u, 6u, 7u}) {
      const std::vector<Envelope> envelopes = fragments(seed, 25, 20.0, 400.0);
      const std::pair<Found, bool> found = summedCounts(envelopes, seed, c.carpet, c.scans, c.pointsPerDa);
      const std::string name = std::string(c.name) + ", seed " + std::to_string(seed) + ": " +
                               std::to_string(found.first.peaks) + " peaks, " + std::to_string(found.first.envelopes) +
                               " envelopes, " + std::to_string(found.first.withCharge) + " with charge, " +
                               std::to_string(found.first.unexplained) + " near none";
      EXPECT_EQ(found.second, c.law) << name;
      EXPECT_GE(found.first.withCharge, c.withCharge) << name;
      EXPECT_LE(found.first.unexplained, c.unexplained) << name;
    }
  }
}

TEST(MeasuredPoints, AtTheDefaultGridAThresholdFarAboveTheFloorKeepsTheWeakFragments)
{
  // At the default grid each grid point averages ten points as sampled, and the points left out
  // stand in it at a level. At half the least point kept, over a floor of 5 stored at a threshold
  // of 100 to 300, that level stood as a plateau ten to thirty times the floor under the weak
  // fragments, and the flanks were cut at the threshold: found fell to 0-55% of what the whole
  // profile gives. The peaks' shapes show the floor, and the flanks go on down to it; where they
  // show it near the threshold (a floor of 20 at 45) the level stays half the least point kept.
  struct Case {
    double floor;
    double threshold;
    uint32_t seed;
    bool farAbove;  // the threshold far above the floor: no more peaks near no fragment either
  };
  for (const Case& c : {Case{5.0, 100.0, 5, true}, Case{5.0, 100.0, 6, true}, Case{5.0, 200.0, 5, true},
                        Case{5.0, 200.0, 6, true}, Case{5.0, 300.0, 5, true}, Case{20.0, 45.0, 5, false},
                        Case{20.0, 45.0, 6, false}}) {
    const std::vector<Envelope> envelopes = fragments(c.seed, 40, 800.0, 32000.0);
    const Found whole = detected(aboveThreshold(envelopes, c.seed, -1.0, c.floor, c.floor / 2.5), envelopes, 0);
    const Found stored =
        detected(aboveThreshold(envelopes, c.seed, c.threshold, c.floor, c.floor / 2.5), envelopes, 0);
    const std::string name = "floor " + std::to_string(static_cast<int>(c.floor)) + ", threshold " +
                             std::to_string(static_cast<int>(c.threshold)) + ", seed " + std::to_string(c.seed) +
                             ": found " + std::to_string(stored.envelopes) + " of the whole profile's " +
                             std::to_string(whole.envelopes) + ", " + std::to_string(stored.unexplained) + " of " +
                             std::to_string(stored.peaks) + " peaks near no fragment (whole profile " +
                             std::to_string(whole.unexplained) + ")";
    EXPECT_GE(stored.envelopes * 10, whole.envelopes * 7) << name;
    if (c.farAbove) EXPECT_LE(stored.unexplained, whole.unexplained + 5) << name;
  }
}

TEST(MeasuredPoints, AWholeFloorOnAGridFinerThanItsSamplingInventsNoPeaks)
{
  // A profile that holds its whole floor, every 0.01, regridded finer than its sampling: each grid
  // point between two measured ones interpolates between them, and a broad envelope (the widest
  // width, charge 4) laid on the floor passed every test judged per grid point, which counted
  // each measured point ten times over. At 1,000 points per Da such a scan gave peaks near no
  // fragment; it gives the fragments the grid of its sampling (100) gives, and no others.
  struct Case {
    double level;
    double spread;
    uint32_t seed;
  };
  for (const Case& c : {Case{20.0, 5.0, 21}, Case{50.0, 10.0, 22}}) {
    const std::string name = "floor " + std::to_string(static_cast<int>(c.level)) + " +- " +
                             std::to_string(static_cast<int>(c.spread)) + ", seed " + std::to_string(c.seed);
    // A narrow scan keeps the fit cheap; 16 fragments keep its list above the least number of
    // peaks an MS/MS list holds (10), under which a list is given empty.
    const std::vector<Envelope> envelopes = fragments(c.seed, 16, 800.0, 32000.0, 160.0, 300.0);
    const SpectrumPoints points = peaks_test::syntheticProfile(150.0, 310.0, 100.0, envelopes, c.level, c.spread, c.seed);
    const Found atSampling = detected(points, envelopes, 100);
    const Found finer = detected(points, envelopes, 1000);
    EXPECT_GE(finer.envelopes + 1, atSampling.envelopes)
        << name << ": " << finer.envelopes << " fragments, at 100 points per Da " << atSampling.envelopes;
    EXPECT_EQ(finer.unexplained, 0u) << name << ": " << finer.peaks << " peaks, " << finer.envelopes << " of "
                                     << envelopes.size() << " fragments";
  }
}

TEST(MeasuredPoints, AtTheDefaultGridASparseScanFarAboveItsFloorKeepsItsPeaks)
{
  // Stored at 300 over a floor of 5, a scan keeps a few hundred points, and only one to four of
  // its runs rise to a single top: the floor their shapes show was not believed, and half the
  // least point kept stood in the default grid as a plateau under which every peak was lost.
  for (const uint32_t seed : {6u, 7u, 8u}) {
    const std::vector<Envelope> envelopes = fragments(seed, 40, 800.0, 32000.0);
    const Found whole = detected(aboveThreshold(envelopes, seed, -1.0), envelopes, 0);
    const Found stored = detected(aboveThreshold(envelopes, seed, 300.0), envelopes, 0);
    const std::string name = "seed " + std::to_string(seed) + ": found " + std::to_string(stored.envelopes) +
                             " of the whole profile's " + std::to_string(whole.envelopes) + ", " +
                             std::to_string(stored.unexplained) + " of " + std::to_string(stored.peaks) +
                             " peaks near no fragment (whole profile " + std::to_string(whole.unexplained) + ")";
    EXPECT_GE(stored.envelopes * 2, whole.envelopes) << name;
    EXPECT_LE(stored.unexplained, whole.unexplained + 5) << name;
  }
}

namespace {

// Ion counts every 0.01 over m/z 100-1500 as ionCounts draws them, on a carpet that changes along
// m/z: `carpet(mz)` stray ions a point.
SpectrumPoints ionCountsOnUnevenCarpet(const std::vector<Envelope>& envelopes, uint32_t seed,
                                       double (*carpet)(double))
{
  const SpectrumPoints signal = peaks_test::syntheticProfile(100.0, 1500.0, 100.0, envelopes, 0.0, 0.0, seed);
  std::mt19937 random(seed + 4000);
  SpectrumPoints kept;
  for (const raxoeng::SpectrumPoint& p : signal) {
    std::poisson_distribution<int> ions(std::max(0.0, p.intensity) + carpet(p.mz));
    const int count = ions(random);
    if (count > 0) kept.push_back({p.mz, static_cast<double>(count)});
  }
  return kept;
}

}  // namespace

TEST(MeasuredPoints, IonCountsOnACarpetUnevenAlongMzGivePeaksOnlyWhereTheIonsAre)
{
  // A carpet of stray ions is seldom even: dense at low m/z and none above, or a hump of chemical
  // noise over some tens of Da. Judged against one carpet for the whole spectrum (its median), the
  // stretches where the carpet is denser counted more ions than that carpet gives by chance, and
  // their stray ions were reported as peaks by the dozen: 17.6 points of precision lost on a
  // carpet thinning from 0.5 to none, 29.6 on a hump of one ion a point (runs of 40 scans). The
  // carpet is measured where each candidate lies. Each seed, before / now, found and near none:
  // thinning 22/2, 22/1, 21/2 / 22/0, 22/0, 21/0; hump 19/16, 23/14, 23/13 / 21/2, 23/1, 23/0; a
  // step 22-23/0-1 both.
  struct Case {
    const char* name;
    double (*carpet)(double);
    std::size_t found;        // of 25 envelopes at least, each seed
    std::size_t unexplained;  // peaks near no envelope at most, each seed
  };
  const std::vector<Case> cases = {
      {"0.5 at m/z 100 thinning to none at 1000",
       [](double mz) { return 0.5 * std::min(1.0, std::max(0.0, (1000.0 - mz) / 900.0)); }, 19, 1},
      {"0.02 with a hump of 1 at m/z 800, sigma 60",
       [](double mz) { return 0.02 + std::exp(-0.5 * std::pow((mz - 800.0) / 60.0, 2)); }, 19, 3},
      {"0.3 below m/z 700, 0.02 above",
       [](double mz) { return mz < 700.0 ? 0.3 : 0.02; }, 19, 3},
  };
  for (const Case& c : cases) {
    for (const uint32_t seed : {5u, 6u, 7u}) {
      const std::vector<Envelope> envelopes = fragments(seed, 25, 20.0, 400.0);
      const Found found = detected(ionCountsOnUnevenCarpet(envelopes, seed, c.carpet), envelopes, 100);
      expectFound(found, c.found, c.unexplained, std::string(c.name) + ", seed " + std::to_string(seed));
    }
  }
}

TEST(MeasuredPoints, IonCountsOfLargeEnvelopesBesideSmallOnesGiveEachEnvelopeOnce)
{
  // Counts of ions are not all small: envelopes of thousands to a million ions stand beside
  // envelopes of a few. A top of a few ions shows no charge, and every charge is refined there; a
  // top of many ions shows its charge as any profile does. Refined at every charge, an envelope of
  // thousands of ions was fitted twice, the second 0.05 beside the first (runs of 40 scans,
  // envelopes of 3 to 10^6 ions at their top: 99.5% precise before counts were judged by their law,
  // 93.7% with it; now 99.7%). Each seed, before / now, near none: 1, 0, 2 / 1, 0, 1 and 1, 1, 0 /
  // 0, 0, 0.
  struct Case {
    double low, high;         // the envelopes' isotope areas, log-uniform
    std::size_t found;        // of 25 envelopes at least, each seed
    std::size_t unexplained;  // peaks near no envelope at most, each seed
  };
  for (const Case& c : {Case{20.0, 2.0e6, 16, 1}, Case{2000.0, 2.0e5, 24, 0}}) {
    for (const uint32_t seed : {5u, 6u, 7u}) {
      const std::vector<Envelope> envelopes = fragments(seed, 25, c.low, c.high);
      const Found found = detected(ionCounts(envelopes, seed, 0.02), envelopes, 100);
      expectFound(found, c.found, c.unexplained,
                  "areas " + std::to_string(c.low) + " to " + std::to_string(c.high) + ", seed " + std::to_string(seed));
    }
  }
}

TEST(MeasuredPoints, IonCountsOnAGridFinerThanTheirSamplingKeepTheirEnvelopes)
{
  // Ion counts every 0.01, envelopes of a few ions at their top, regridded at 1,000 points per
  // Da: judged as on the grid of their sampling, by their own counting law. Counted once per
  // measured point instead, their weak envelopes fell below the test, and such a scan gave fewer
  // peaks than an MS/MS list holds at least (10): its list was given empty.
  for (const uint32_t seed : {6u, 10u}) {
    const std::vector<Envelope> envelopes = fragments(seed, 25, 10.0, 200.0, 160.0, 300.0);
    const SpectrumPoints points = ionCounts(envelopes, seed, 0.02, 150.0, 310.0);
    const Found atSampling = detected(points, envelopes, 100);
    const Found finer = detected(points, envelopes, 1000);
    EXPECT_GE(finer.envelopes + 1, atSampling.envelopes)
        << "seed " << seed << ": at 1,000 points per Da " << finer.envelopes << " envelopes of " << finer.peaks
        << " peaks, at 100 " << atSampling.envelopes << " of " << atSampling.peaks;
  }
}

TEST(MeasuredPoints, IonCountsAreJudgedByTheirLawWhateverTheGainTheSamplingAndTheCarpet)
{
  // Envelopes of a few to some tens of ions at their top, at 100 points per Da, stored as other
  // instruments store counts. A detector that gives 5 or 20 units per ion (the least point 5 or 20,
  // not 1) was not taken for counts at all: its carpet was fitted as envelopes, 90% of the peaks
  // near none. Counts sampled every 0.05 on the grid of 0.01 were counted at every grid point
  // between two samples, each ion five times over: a lone count of the carpet was a peak. On a
  // sparse carpet (0.005 ions a point), above the last envelope the counts stand alone and the
  // least spacing of two of them (tenths of an m/z) stood for the sampling step: a line from each
  // lone count down to a 0 that far away held several ions, and was fitted as envelopes.
  struct Case {
    const char* name;
    double carpet;
    double samplesPerDa;
    double gain;
    double to;                // the last m/z sampled (the envelopes lie in 150-1400)
    std::size_t found;        // of 25 envelopes at least, each seed
    std::size_t unexplained;  // peaks near no envelope at most, each seed
  };
  // Found / near none, seeds 5-6, before: 18 / 256-276 at gains 5 and 20, 24 / 5-6 every 0.05,
  // 21-24 / 4-10 on 0.005, 11-13 / 202-220 every 0.003 (a grid point sums 3 points as sampled, and
  // the counts were judged by no test); now 22-24 / 0-3 at gains 5 and 20 (as at 1), 24 / 3 every
  // 0.05, 21-24 / 1-2 on 0.005, 19-22 / 0-1 every 0.003.
  const std::vector<Case> cases = {
      {"gain 5", 0.02, 100.0, 5.0, 1500.0, 20, 4},
      {"gain 20", 0.02, 100.0, 20.0, 1500.0, 20, 4},
      {"sampled every 0.05", 0.02, 20.0, 1.0, 1500.0, 15, 3},
      {"sampled every 0.003", 0.02, 1000.0 / 3.0, 1.0, 1500.0, 17, 3},
      {"carpet 0.005, lone counts up to 1600", 0.005, 100.0, 1.0, 1600.0, 20, 3},
  };
  for (const Case& c : cases) {
    for (const uint32_t seed : {5u, 6u}) {
      const std::vector<Envelope> envelopes = fragments(seed, 25, 20.0, 400.0);
      const Found found = detected(ionCounts(envelopes, seed, c.carpet, 100.0, c.to, c.samplesPerDa, c.gain),
                                   envelopes, 100);
      expectFound(found, c.found, c.unexplained, std::string(c.name) + ", seed " + std::to_string(seed));
    }
  }
}

TEST(MeasuredPoints, IonCountsPutOnAGridInPiecesAreJudgedAsAWhole)
{
  // Ion counts every 0.01 over m/z 100-1500 on a sparse carpet, on a grid of 1,000 points per Da:
  // no grid is built over the long stretches between counts past a budget, and the spectrum is put
  // on its grid in pieces, most of them a lone count. Each piece judged its own points and set the
  // spectrum's count share, grid points per sample and ion counting: the last piece, a lone count,
  // decided for them all (a grid point per sample of 1), and the counts of each piece were bounded
  // by a sampling step read from its own few points. Judged as a whole: 10 grid points a sample,
  // as the spectrum shows in one piece.
  struct Case {
    const char* name;
    double carpet;
    double samplesPerDa;
    double gain;
    double gridPointsPerSample;
  };
  const std::vector<Case> cases = {
      {"carpet 0.02", 0.02, 100.0, 1.0, 10.0},
      {"carpet 0.005, 5 units an ion", 0.005, 100.0, 5.0, 10.0},
      {"carpet 0.02, sampled every 0.005", 0.02, 200.0, 1.0, 5.0},
  };
  for (const Case& c : cases) {
    const std::vector<Envelope> envelopes = fragments(6, 25, 10.0, 200.0);
    const SpectrumPoints points = ionCounts(envelopes, 6, c.carpet, 100.0, 1500.0, c.samplesPerDa, c.gain);
    raxoeng::ProcOpts options;
    options.setRegriddingPointsPerDa(raxoeng::optionScanType(2), 1000);
    const SmartPtr<Spectrum> spectrum = preparedScan(points, options);
    EXPECT_TRUE(spectrum->ionCounted()) << c.name;
    EXPECT_NEAR(spectrum->gridPointsPerSample(), c.gridPointsPerSample, 1e-6) << c.name;
    EXPECT_NEAR(spectrum->countShare(), 1.0, 1e-12) << c.name;
    EXPECT_NEAR(spectrum->countUnit(), c.gain, 1e-12) << c.name;
  }
}

TEST(MeasuredPoints, AtTheDefaultGridCountsSampledCoarserThanItsHalfStepKeepTheirJudgement)
{
  // A grid that sums a few points as sampled (every 0.003-0.005 on a grid of 0.01) judges their
  // counts by the law of counts. The default grid (10 points per Da) is as coarse as a peak: counts
  // sampled every 0.025-0.05 summed two to four to a grid point there lost envelopes when so judged
  // (found with charge 42.1 to 41.1% of a generated run sampled every 0.05), and keep the judgement
  // a grid coarser than their sampling always gave them.
  const std::vector<Envelope> ions = fragments(5, 25, 20.0, 400.0);
  for (const double samplesPerDa : {20.0, 25.0, 40.0}) {
    const SpectrumPoints points = ionCounts(ions, 5, 0.02, 100.0, 1500.0, samplesPerDa);
    const std::pair<bool, bool> judged = countedAs(points, 10);
    EXPECT_TRUE(judged.first) << samplesPerDa << " samples per Da";
    EXPECT_FALSE(judged.second) << samplesPerDa << " samples per Da";
  }
  // On a grid of 100 points per Da, counts sampled every 0.003 are judged by the law.
  EXPECT_TRUE(countedAs(ionCounts(ions, 5, 0.02, 100.0, 1500.0, 1000.0 / 3.0), 100).second);
}

TEST(MeasuredPoints, IntensitiesStoredInStepsAreNotTakenForCountsOfSeveralUnits)
{
  // An instrument that stores its intensities in steps of 10 or 100 writes every point as a whole
  // number of steps, the least above 0 one step: a floor of 20 +- 5 so stored holds most points at
  // two steps (a floor of 200 +- 50 in steps of 100 alike). Taken for counts of a detector giving 10 units per ion, it was judged by the law of
  // counts (lists other than before, a fifth more work). Counts of a detector giving several units
  // per ion are as spread as their law makes them, and are counts still.
  const std::vector<Envelope> envelopes = fragments(5, 40, 800.0, 32000.0);
  const std::vector<Envelope> ions = fragments(5, 25, 20.0, 400.0);
  for (const double stepOf : {10.0, 100.0}) {
    SpectrumPoints points = rounded(envelopes, 5, 20.0, 5.0, -1.0);
    for (raxoeng::SpectrumPoint& p : points) p.intensity = std::round(p.intensity / 10.0) * stepOf;
    for (const uint32_t pointsPerDa : {10u, 100u}) {
      EXPECT_FALSE(countedAs(points, pointsPerDa).first) << "steps of " << stepOf << ", " << pointsPerDa;
    }
  }
  // Counts of 10 units an ion, on a sparse carpet and on one of 2 ions a point (as many points at
  // one ion as at two), are counts.
  for (const double carpet : {0.2, 2.0}) {
    const std::pair<bool, bool> gain = countedAs(ionCounts(ions, 5, carpet, 100.0, 1500.0, 100.0, 10.0), 100);
    EXPECT_TRUE(gain.first) << "carpet " << carpet;
    EXPECT_TRUE(gain.second) << "carpet " << carpet;
  }
}

TEST(MeasuredPoints, CandidatesThePointsRefuseEndTheFit)
{
  // The fit ends when the last 20 candidates average below the minimum signal-to-noise ratio. On
  // counts of ions over a carpet of 0.2 stray ions a point, broad envelopes over the carpet are
  // refused by the chance that the carpet alone counts their ions, but they counted there with
  // the signal-to-noise ratio of the model fitted on them, far above the minimum: the fit ran on
  // through hundreds of them after the last envelope (83,414 and 84,143 trials). Counted with what
  // their points support, they end it (6,531 and 7,491), with the same envelopes found and no more
  // peaks near none.
  for (const uint32_t seed : {5u, 6u}) {
    const std::vector<Envelope> envelopes = fragments(seed, 25, 20.0, 400.0);
    const Fitted fitted = fittedWithWork(ionCounts(envelopes, seed, 0.2), envelopes, 100);
    const std::string name = "seed " + std::to_string(seed) + ": " + std::to_string(fitted.trials) + " trials, " +
                             std::to_string(fitted.found.envelopes) + " envelopes, " +
                             std::to_string(fitted.found.unexplained) + " of " + std::to_string(fitted.found.peaks) +
                             " peaks near none";
    EXPECT_LE(fitted.trials, 15000u) << name;
    EXPECT_GE(fitted.found.envelopes, 19u) << name;
    EXPECT_LE(fitted.found.unexplained, 1u) << name;
  }
}

TEST(MeasuredPoints, AtTheDefaultGridIonCountsEndTheFitAtAHopelessCandidate)
{
  // On the default grid the counts are not judged by their law, and the broad candidates over the
  // carpet that follow the last envelope were refined until the stop rule on the last 20 ended
  // the fit. The best candidate left implying a height under a quarter of the minimum
  // signal-to-noise ratio ends it now: fewer trials (10,387, 15,871 and 13,798 where the stop rule
  // took 24,725, 25,571 and 45,432), the same envelopes found with their charges, no more peaks
  // near none. With the end off, the fit waits for the stop rule as before.
  struct Case {
    uint32_t seed;
    double carpet;  // stray ions a point
  };
  for (const Case& c : {Case{5, 0.02}, Case{6, 0.02}, Case{5, 0.2}}) {
    const std::vector<Envelope> envelopes = fragments(c.seed, 25, 20.0, 400.0);
    const SpectrumPoints points = ionCounts(envelopes, c.seed, c.carpet);
    const Fitted ends = fittedWithWork(points, envelopes, 0);
    const Fitted waits = fittedWithWork(points, envelopes, 0, false);
    const auto text = [](const Fitted& f) {
      return std::to_string(f.trials) + " trials, " + std::to_string(f.found.envelopes) + " envelopes (" +
             std::to_string(f.found.withCharge) + " with charge), " + std::to_string(f.found.unexplained) + " of " +
             std::to_string(f.found.peaks) + " peaks near none";
    };
    const std::string name = "seed " + std::to_string(c.seed) + ", carpet " + std::to_string(c.carpet) +
                             ": ends " + text(ends) + "; waits " + text(waits);
    EXPECT_LT(4 * ends.trials, 3 * waits.trials) << name;
    EXPECT_GE(ends.found.envelopes, waits.found.envelopes) << name;
    EXPECT_GE(ends.found.withCharge, waits.found.withCharge) << name;
    EXPECT_LE(ends.found.unexplained, waits.found.unexplained) << name;
    EXPECT_GT(ends.found.envelopes, 5u) << name;
  }
}

TEST(MeasuredPoints, AtTheDefaultGridARoundedFloorDoesNotEndTheFitAtAHopelessCandidate)
{
  // A profile of an instrument that rounds its intensities, on a floor of a few units, reaches 1
  // at a few points and is counted (Spectrum::counted), yet its single units are a few in a
  // hundred points: not counts of ions. On the default grid the end at a hopeless candidate is
  // for counts of ions alone; on such a floor under wide peaks (an ion trap's) it lost weak
  // envelopes (generated runs of 40 MS/MS scans: 6 and 8 envelopes, 52.3 to 51.7% and 51.1 to
  // 50.3% found). The fit there waits for the stop rule, as with the end off; counts of ions
  // under the same peaks still end it.
  struct Case {
    const char* name;
    double floor;
    double spread;
    bool ends;  // whether the end at a hopeless candidate saves trials
  };
  for (const uint32_t seed : {5u, 6u}) {
    std::vector<Envelope> envelopes = fragments(seed, 25, 300.0, 20000.0);
    for (Envelope& e : envelopes) e.fwhm = 0.18;
    for (const Case& c : {Case{"floor 5 +- 2, rounded", 5.0, 2.0, false}, Case{"floor 3 +- 1, rounded", 3.0, 1.0, false},
                          Case{"ion counts on 0.02 a point", 0.0, 0.0, true}}) {
      std::vector<Envelope> truth = envelopes;
      if (c.ends) {
        truth = fragments(seed, 25, 20.0, 400.0);
        for (Envelope& e : truth) e.fwhm = 0.18;
      }
      const SpectrumPoints points = c.ends ? ionCounts(truth, seed, 0.02) : rounded(truth, seed, c.floor, c.spread, -1.0);
      const Fitted ends = fittedWithWork(points, truth, 0);
      const Fitted waits = fittedWithWork(points, truth, 0, false);
      const std::string name = std::string(c.name) + ", seed " + std::to_string(seed) + ": " +
                               std::to_string(ends.trials) + " trials and " + std::to_string(ends.found.envelopes) +
                               " envelopes with the end, " + std::to_string(waits.trials) + " and " +
                               std::to_string(waits.found.envelopes) + " without";
      if (c.ends) {
        EXPECT_LT(ends.trials, waits.trials) << name;
      } else {
        EXPECT_EQ(ends.trials, waits.trials) << name;
        EXPECT_EQ(ends.found.envelopes, waits.found.envelopes) << name;
        EXPECT_EQ(ends.found.peaks, waits.found.peaks) << name;
      }
    }
  }
}

namespace {

// A hump of stray ions at low m/z (chemical noise): 4 more a point at m/z 250, spread 60, over a
// carpet of 0.2.
double humpAtLowMz(double mz)
{
  return 0.2 + 4.0 * std::exp(-0.5 * std::pow((mz - 250.0) / 60.0, 2));
}

}  // namespace

TEST(MeasuredPoints, IonCountsAfterAHumpOfStrayIonsKeepTheirWeakEnvelopes)
{
  // The broad candidates over the hump rank above the weak envelopes at high m/z and are refused
  // one after another. Counted in the stop rule with the chance of their counts over the hump,
  // twenty of them ended the fit before any weak envelope was tried, and the few peaks kept gave
  // no list (0 of 25 envelopes at both seeds; before, 12 and 9).
  for (const uint32_t seed : {1u, 3u}) {
    const std::vector<Envelope> envelopes = fragments(seed, 25, 10.0, 80.0, 600.0, 1400.0);
    const Found found = detected(ionCountsOnUnevenCarpet(envelopes, seed, humpAtLowMz), envelopes, 100);
    const std::string name = "seed " + std::to_string(seed) + ": " + std::to_string(found.envelopes) +
                             " envelopes, " + std::to_string(found.unexplained) + " of " +
                             std::to_string(found.peaks) + " peaks near none";
    EXPECT_GE(found.envelopes, 8u) << name;
    EXPECT_LE(found.unexplained, 1u) << name;
  }
}
