// Profiles stored without their floor (zero suppression: every point at or below a threshold
// left out, as instruments store profiles): the stretches between the points they kept hold low
// signal, not unknown signal, so such profiles give about the fragments of the same profiles
// stored whole: sums of mzXML scans, single stored grids and single mzXML scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "synthetic_profile.h"

namespace {

using PAL::SmartPtr;
using peaks_test::Envelope;
using raxoeng::Spectrum;
using raxoeng::SpectrumPoints;

// One MS/MS scan of the fragments sampled every 0.01 over m/z 100-1500 on a floor of 20 (noise
// `noise`, each scan its own), with every point at or below `threshold` left out (0: stored
// whole).
SpectrumPoints scan(const std::vector<Envelope>& envelopes, uint32_t seed, double threshold, double noise,
                    double pointsPerDa = 100.0)
{
  const SpectrumPoints whole = peaks_test::syntheticProfile(100.0, 1500.0, pointsPerDa, envelopes, 20.0, noise, seed);
  if (threshold <= 0.0) return whole;
  SpectrumPoints kept;
  for (const raxoeng::SpectrumPoint& p : whole) {
    if (p.intensity > threshold) kept.push_back(p);
  }
  return kept;
}

enum class Road { SumOfScans, StoredGrid, OneScan };

SmartPtr<Spectrum> delivered(const SpectrumPoints& points, Road road, const raxoeng::ProcOpts& options)
{
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  // A stored grid: format 1 of a known stepping, not linear (grid state 1) where points are left
  // out; an mzXML scan: format 3, to be regridded.
  record->formatCode = road == Road::StoredGrid ? 1 : 3;
  record->profileState = 1;
  record->stepValue = road == Road::StoredGrid ? 0.01 : 0.0;
  *record->points = points;
  return SmartPtr<Spectrum>(new Spectrum(record, raxoeng::ScanType(0, 2, 0), 900.0, 2, options,
                                         raxoeng::EventSocketPtr()));
}

struct Found {
  std::size_t fragments = 0;  // fragments with a peak within 0.02 of their monoisotopic m/z
  std::size_t peaks = 0;
};

Found detected(Road road, int scans, double threshold, uint32_t seed,
               const raxoeng::ProcOpts& options = raxoeng::ProcOpts(), double noise = 8.0)
{
  const std::vector<Envelope> envelopes = peaks_test::fortyFragments(seed);
  SmartPtr<Spectrum> sum;
  for (int k = 0; k < scans; ++k) {
    SmartPtr<Spectrum> one = delivered(scan(envelopes, seed * 10 + static_cast<uint32_t>(k), threshold, noise), road, options);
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
  Found found;
  found.peaks = peaks->size();
  for (const Envelope& e : envelopes) {
    if (std::any_of(peaks->peaks().begin(), peaks->peaks().end(),
                    [&](const raxoeng::Peak& p) { return std::fabs(p.mz - e.mz) < 0.02; })) {
      ++found.fragments;
    }
  }
  return found;
}

}  // namespace

TEST(ZeroSuppressedProfiles, KeepTheFragmentsOfTheWholeProfile)
{
  // Left out at or below 45 (35 for three scans; the floor is 20 with noise 8), the scans gave
  // about half their fragments or none: every gap was taken for a stretch where nothing was
  // measured, and the noise level came from the peaks' own points.
  struct Case {
    const char* name;
    Road road;
    int scans;
    double threshold;
  };
  for (const Case& c : {Case{"2 mzXML scans summed", Road::SumOfScans, 2, 45.0},
                        Case{"3 mzXML scans summed", Road::SumOfScans, 3, 35.0},
                        Case{"one stored grid", Road::StoredGrid, 1, 45.0},
                        Case{"one mzXML scan", Road::OneScan, 1, 45.0}}) {
    for (const uint32_t seed : {5u, 6u, 7u, 8u}) {
      const std::string name = std::string(c.name) + ", seed " + std::to_string(seed);
      const Found whole = detected(c.road, c.scans, 0.0, seed);
      const Found kept = detected(c.road, c.scans, c.threshold, seed);
      ASSERT_GE(whole.fragments, 15u) << name;
      // About the fragments of the whole profile (a floor of 0 instead of 20 moves the weakest).
      EXPECT_GE(kept.fragments, 0.8 * static_cast<double>(whole.fragments))
          << name << ": " << kept.fragments << " of " << whole.fragments;
      // Hardly more peaks away from the fragments than the whole profile gives.
      EXPECT_LE(kept.peaks - kept.fragments, whole.peaks - whole.fragments + 5) << name;
    }
  }
}

TEST(ZeroSuppressedProfiles, ValleysBetweenIsotopesGiveNoEnvelopes)
{
  // At the grid a user of a 0.01 Da profile chooses (100 points per Da) and charges up to 4, the
  // valley between two isotopes of a doubly charged fragment, left out below the threshold, is
  // narrower than a gap: a line was drawn across it at the threshold, and the plateaus under the
  // envelopes were fitted as broad envelopes half an isotope above the fragments (a few for every
  // scan, S/N 15-30), which the whole profile never gives.
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(raxoeng::optionScanType(2), 100);
  options.setMaxPeakCharge(raxoeng::optionScanType(2), 4);
  // One scan (seed 6) on a floor of 20 with noise 5, every point of 45 or less left out: 14 such
  // peaks where the whole profile gives none.
  const Found whole = detected(Road::OneScan, 1, 0.0, 6u, options, 5.0);
  const Found kept = detected(Road::OneScan, 1, 45.0, 6u, options, 5.0);
  ASSERT_GE(whole.fragments, 15u);
  EXPECT_GE(kept.fragments + 2, whole.fragments);
  EXPECT_LE(kept.peaks - kept.fragments, whole.peaks - whole.fragments + 3)
      << kept.peaks << " peaks, " << kept.fragments << " fragments; whole " << whole.peaks << ", " << whole.fragments;
}

namespace {

// One MS/MS scan of `envelopes` (each of its own width) every `step` over m/z 100-1500 on a floor
// spread evenly over 10-30 (peaks with 3% noise), with every point at or below `threshold` left
// out (0: stored whole).
SpectrumPoints evenFloorScan(const std::vector<Envelope>& envelopes, double step, uint32_t seed, double threshold)
{
  SpectrumPoints points = peaks_test::syntheticProfile(100.0, 1500.0, 1.0 / step, envelopes, 0.0, 0.0, seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> floor(10.0, 30.0);
  std::normal_distribution<double> noise(0.0, 0.03);
  SpectrumPoints kept;
  for (raxoeng::SpectrumPoint& p : points) {
    p.intensity = p.intensity * (1.0 + noise(random)) + floor(random);
    if (p.intensity > threshold) kept.push_back(p);
  }
  return kept;
}

std::size_t fragmentsFound(const std::vector<Envelope>& envelopes, double step, int scans, double threshold,
                           uint32_t seed)
{
  const raxoeng::ProcOpts options;
  SmartPtr<Spectrum> sum;
  for (int k = 0; k < scans; ++k) {
    const SmartPtr<Spectrum> one =
        delivered(evenFloorScan(envelopes, step, seed * 10 + static_cast<uint32_t>(k), threshold), Road::OneScan, options);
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
  std::size_t found = 0;
  for (const Envelope& e : envelopes) {
    if (std::any_of(peaks->peaks().begin(), peaks->peaks().end(),
                    [&](const raxoeng::Peak& p) { return std::fabs(p.mz - e.mz) < 0.02; })) {
      ++found;
    }
  }
  return found;
}

}  // namespace

TEST(ZeroSuppressedProfiles, SampledFinelyOrWideKeepTheFragmentsOfTheWholeProfile)
{
  // Sampled every 0.002 or 0.003 Da, or with ion-trap widths (FWHM 0.19-0.28) every 0.01, the
  // flanks hold many points each, and the lowest of them rise and fall about the threshold: the
  // first point kept is seldom below every point up to the top. Most gaps were then taken for
  // stretches where nothing was measured, the noise level came from the peaks' own points, and
  // the scans gave none of their fragments (0.002) or about half (ion trap), also summed.
  struct Case {
    const char* name;
    double step;
    double widest;  // the FWHM of the envelopes spread over [narrowest, widest]
    double narrowest;
    int scans;
  };
  for (const Case& c : {Case{"every 0.002", 0.002, 0.05, 0.05, 1}, Case{"every 0.003", 0.003, 0.05, 0.05, 1},
                        Case{"every 0.003, 2 scans summed", 0.003, 0.05, 0.05, 2},
                        Case{"ion trap every 0.01", 0.01, 0.28, 0.19, 1},
                        Case{"ion trap every 0.01, 2 scans summed", 0.01, 0.28, 0.19, 2}}) {
    for (const uint32_t seed : {5u, 6u}) {
      std::mt19937 random(seed);
      std::uniform_real_distribution<double> where(150.0, 1400.0);
      std::uniform_real_distribution<double> logTotal(std::log(3000.0), std::log(300000.0));
      std::uniform_real_distribution<double> width(c.narrowest, c.widest);
      std::vector<Envelope> envelopes;
      for (int i = 0; i < 40; ++i) {
        envelopes.push_back({where(random), static_cast<int16_t>(1 + i % 2), std::exp(logTotal(random)), width(random)});
      }
      const std::string name = std::string(c.name) + ", seed " + std::to_string(seed);
      const std::size_t whole = fragmentsFound(envelopes, c.step, c.scans, 0.0, seed);
      const std::size_t kept = fragmentsFound(envelopes, c.step, c.scans, 45.0, seed);
      ASSERT_GE(whole, 20u) << name;
      // About the fragments of the whole profile. The noise level was that of the fragments'
      // stretches alone (the whole profile's ends hold nothing but the floor): 65-75% of them
      // (seed 6) were kept.
      EXPECT_GE(kept, 0.85 * static_cast<double>(whole)) << name << ": " << kept << " of " << whole;
    }
  }
}

TEST(ZeroSuppressedProfiles, WindowsOfAMeasuredRangeKeepTheirGapRecord)
{
  // Two windows of 2 Da, 20 Da apart, each on a noisy floor with one peak (a scan of two
  // measured ranges): the stretch between them is still recorded as not measured, as an mzXML
  // scan, a stored grid and a sum of two scans.
  const std::vector<Envelope> peaks = {{600.6, 1, 30000.0, 0.05}};
  const std::vector<Envelope> far = {{622.6, 1, 30000.0, 0.05}};
  const auto windows = [&](uint32_t seed) {
    SpectrumPoints points = peaks_test::syntheticProfile(600.0, 602.0, 100.0, peaks, 200.0, 20.0, seed);
    const SpectrumPoints second = peaks_test::syntheticProfile(622.0, 624.0, 100.0, far, 200.0, 20.0, seed + 1);
    points.insert(points.end(), second.begin(), second.end());
    return points;
  };
  const raxoeng::ProcOpts options;
  for (const Road road : {Road::OneScan, Road::StoredGrid, Road::SumOfScans}) {
    SmartPtr<Spectrum> s = delivered(windows(31), road, options);
    if (road == Road::SumOfScans) s->merge(delivered(windows(41), road, options), raxoeng::EventSocketPtr());
    s->prepare(raxoeng::EventSocketPtr());
    const std::vector<std::pair<double, double>>& record = s->unmeasured();
    EXPECT_TRUE(std::any_of(record.begin(), record.end(),
                            [](const std::pair<double, double>& r) { return r.first <= 603.0 && 621.0 <= r.second; }))
        << static_cast<int>(road);
  }
}

namespace {

// One stored grid (format 1 of `step`, grid state 1) of two windows of 2 Da from m/z 600 and
// 700 + `apart` - 100, each on a noisy floor of 200 with one peak: 100 high in the first, 1,000
// in the second.
SmartPtr<Spectrum> twoWindowGrid(double step, double apart, uint32_t seed, const raxoeng::ProcOpts& options)
{
  const double second = 602.0 + apart;
  SpectrumPoints points = peaks_test::syntheticProfile(600.0, 602.0, 1.0 / step, {{600.6, 1, 532.0, 0.05}},
                                                       200.0, 2.0, seed);
  const SpectrumPoints far = peaks_test::syntheticProfile(second, second + 2.0, 1.0 / step,
                                                          {{second + 0.6, 1, 5320.0, 0.05}}, 200.0, 2.0,
                                                          seed + 1);
  points.insert(points.end(), far.begin(), far.end());
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 1;
  record->profileState = 1;
  record->stepValue = step;
  *record->points = points;
  return SmartPtr<Spectrum>(new Spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, options,
                                         raxoeng::EventSocketPtr()));
}

}  // namespace

TEST(StoredGridsOfDifferentSteps, KeepBothGapRecords)
{
  // Two stored grids of the same two windows summed, of steps 0.01 and 0.01 or 0.0125, with
  // baseline correction: the coarser grid follows the finer one (regridded, its gaps recorded),
  // and the finer one, kept as it is, records its own gaps within the other's range. The stretch
  // between the windows stays not measured, and each peak's signal-to-noise ratio follows its
  // height, as with equal steps (the finer grid's gaps counted as measured: the noise level
  // became that of the peaks, and both ratios about equal).
  raxoeng::ProcOpts options;
  options.setBaselineCorrection(true);
  for (const double apart : {100.0, 400.0}) {
    for (const double second : {0.01, 0.0125}) {
      SmartPtr<Spectrum> sum = twoWindowGrid(0.01, apart, 3, options);
      sum->merge(twoWindowGrid(second, apart, 13, options), raxoeng::EventSocketPtr());
      sum->prepare(raxoeng::EventSocketPtr());
      raxoeng::PeakPicker picker;
      raxoeng::CancelFlag cancel;
      const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*sum, raxoeng::FeatureFlags(false), cancel,
                                                                    raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
      double low = 0.0, high = 0.0;
      for (const raxoeng::Peak& p : peaks->peaks()) {
        if (std::fabs(p.mz - 600.6) < 0.1) low = std::max(low, p.snRatio);
        if (std::fabs(p.mz - (602.6 + apart)) < 0.1) high = std::max(high, p.snRatio);
      }
      const std::string name = std::to_string(apart) + " apart, steps 0.01 and " + std::to_string(second);
      const std::vector<std::pair<double, double>>& record = sum->unmeasured();
      EXPECT_TRUE(std::any_of(record.begin(), record.end(), [&](const std::pair<double, double>& r) {
        return r.first <= 603.0 && apart + 601.0 <= r.second;
      })) << name;
      ASSERT_GT(low, 0.0) << name;
      EXPECT_GT(high, 5.0 * low) << name;
    }
  }
}

TEST(ZeroSuppressedProfiles, AnMsScanWithoutItsFloorGivesTheClustersOfTheWholeScan)
{
  // An MS survey scan every 0.01 on a floor of 5 to 8, at the default grid (10 points per Da),
  // stored whole, without its floor (every point of 20 or less left out), or without it and one
  // zero kept beside each stretch, fitted with and without a baseline. Without the floor the
  // spectrum begins at the foot of its first cluster: the baseline there (a running median whose
  // windows shrink to the first point) was that cluster, whose most intense peak was lost and its
  // isotope reported instead; and a doubly charged pair made one gap between two runs that did not
  // count as feet, so that the noise level came from the clusters' own points and one was lost.
  const std::vector<std::vector<Envelope>> scans = {
      {{450.25, 1, 60000.0, 0.08}, {620.3, 1, 40000.0, 0.08}, {910.45, 1, 50000.0, 0.1}},
      {{500.269, 2, 60000.0, 0.08}, {800.418, 2, 40000.0, 0.1}}};
  for (const std::vector<Envelope>& clusters : scans) {
    SpectrumPoints whole = peaks_test::syntheticProfile(400.0, 1000.0, 100.0, clusters, 0.0, 0.0, 3);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> floor(5.0, 8.0);
    for (raxoeng::SpectrumPoint& p : whole) p.intensity += floor(random);
    for (const bool baseline : {false, true}) {
      for (const bool zeroBeside : {false, true}) {
        SpectrumPoints stored;
        for (std::size_t i = 0; i < whole.size(); ++i) {
          const auto kept = [&](std::size_t j) { return j < whole.size() && whole[j].intensity > 20.0; };
          if (kept(i)) {
            stored.push_back(whole[i]);
          } else if (zeroBeside && ((i > 0 && kept(i - 1)) || kept(i + 1))) {
            stored.push_back({whole[i].mz, 0.0});
          }
        }
        raxoeng::ProcOpts options;
        options.setBaselineCorrection(baseline);
        SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
        record->formatCode = 3;
        record->profileState = 1;
        *record->points = stored;
        SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge,
                                                 options, raxoeng::EventSocketPtr()));
        spectrum->prepare(raxoeng::EventSocketPtr());
        raxoeng::PeakPicker picker;
        raxoeng::CancelFlag cancel;
        const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(
            *spectrum, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
        for (const Envelope& c : clusters) {
          EXPECT_TRUE(std::any_of(peaks->peaks().begin(), peaks->peaks().end(),
                                  [&](const raxoeng::Peak& p) { return std::fabs(p.mz - c.mz) < 0.01; }))
              << c.mz << (baseline ? ", baseline" : "") << (zeroBeside ? ", a zero beside each stretch" : "");
        }
      }
    }
  }
}

namespace {

// 40 fragments of charges 1 to 4 over m/z 150-1400, FWHM 0.05, tops of about 150 to 6,000 (weak
// fragments a few times the floor of 20), in order of m/z.
std::vector<Envelope> weakFragments(uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> where(150.0, 1400.0);
  std::uniform_real_distribution<double> logTotal(std::log(800.0), std::log(32000.0));
  const int16_t charges[] = {1, 1, 2, 2, 2, 3, 3, 4};
  std::vector<Envelope> result;
  for (int i = 0; i < 40; ++i) {
    result.push_back({where(random), charges[i % 8], std::exp(logTotal(random)), 0.05});
  }
  std::sort(result.begin(), result.end(), [](const Envelope& a, const Envelope& b) { return a.mz < b.mz; });
  return result;
}

// The fragments found (a peak within 0.02 of the monoisotopic m/z) and the peaks listed, for one
// mzXML scan of `envelopes` on a floor of 20 +- 5 with every point at or below `threshold` left out.
Found oneScanFound(const std::vector<Envelope>& envelopes, uint32_t seed, double threshold,
                   const raxoeng::ProcOpts& options, double pointsPerDa = 100.0)
{
  SmartPtr<Spectrum> spectrum = delivered(scan(envelopes, seed, threshold, 5.0, pointsPerDa), Road::OneScan, options);
  spectrum->prepare(raxoeng::EventSocketPtr());
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel,
                                                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  const peaks_test::TruthMatch match = peaks_test::matchTruth(peaks->peaks(), envelopes);
  Found found;
  found.fragments = match.envelopes;
  found.peaks = match.peaks;
  return found;
}

}  // namespace

TEST(ZeroSuppressedProfiles, AFloorCutJustAboveItsMeanGivesNoPeaksOfItsTail)
{
  // A floor of 20 +- 5 with every point at or below 30 or 35 left out keeps its upper tail: points
  // standing alone (or two together) a few spreads above the floor, one every few tenths of a Da,
  // amid the places left out. At the suited grid each lone point stood as a line several Da long to
  // its neighbours (at 35), or lines were drawn from one to the next (at 30): broad envelopes of
  // charge 3 and 4 were fitted on them, 60-120 a scan. The floor's mean and spread are read from
  // the lone points and the share of places that kept one; a candidate is judged against that
  // floor, the places left out counted at the floor's mean below the threshold.
  struct Case {
    double threshold;
    uint32_t seed;
    double meanLow;  // the floor read: its mean and spread within these (the truth 20 and 5)
    double spreadLow;
    double spreadHigh;
  };
  const raxoeng::ProcOpts options = peaks_test::suitedMsmsOptions();
  // At 35 (three spreads) fewer points of the floor stand alone, among the lone tops of weak
  // isotopes: the mean is read lower.
  for (const Case& c : {Case{30.0, 5u, 17.0, 4.0, 6.0}, Case{35.0, 6u, 12.0, 4.0, 8.0}}) {
    {
      const uint32_t seed = c.seed;
      const std::string name = "threshold " + std::to_string(c.threshold) + ", seed " + std::to_string(seed);
      const std::vector<Envelope> envelopes = weakFragments(seed);
      SmartPtr<Spectrum> spectrum = delivered(scan(envelopes, seed * 10, c.threshold, 5.0), Road::OneScan, options);
      spectrum->prepare(raxoeng::EventSocketPtr());
      const Spectrum::CensoredFloor& floor = spectrum->censoredFloor();
      EXPECT_GT(floor.mean, c.meanLow) << name;
      EXPECT_LT(floor.mean, 23.0) << name;
      EXPECT_GT(floor.spread, c.spreadLow) << name;
      EXPECT_LT(floor.spread, c.spreadHigh) << name;
      const Found whole = oneScanFound(envelopes, seed * 10, 0.0, options);
      const Found kept = oneScanFound(envelopes, seed * 10, c.threshold, options);
      ASSERT_GE(whole.fragments, 30u) << name;
      EXPECT_GE(kept.fragments + 2, whole.fragments) << name << ": " << kept.fragments << " of " << whole.fragments;
      // Hardly more peaks away from the fragments than the whole profile gives.
      EXPECT_LE(kept.peaks - kept.fragments, whole.peaks - whole.fragments + 4)
          << name << ": " << kept.peaks - kept.fragments << " and " << whole.peaks - whole.fragments;
    }
  }
  // Sampled finer than the grid, the floor is read where a grid point stands for two points as
  // sampled at most (points 0.002-0.003 apart on a grid of 0.0033, 0.0095 apart stored as 32-bit
  // numbers on a grid of 0.01), as on a grid as fine as the sampling; the lone points of its tail
  // are held apart there (withLeftOutPlaces).
  struct Grid {
    double sampling;
    double pointsPerDa;
    bool singlePrecision;
    bool read;
  };
  for (const Grid& g : {Grid{0.003, 300.0, false, true}, Grid{0.002, 300.0, false, true},
                        Grid{0.01, 100.0, true, true}, Grid{0.0095, 100.0, true, true}}) {
    raxoeng::ProcOpts grid = options;
    grid.setRegriddingPointsPerDa(raxoeng::optionScanType(2), g.pointsPerDa);
    grid.setUncentroidingPointsPerDa(raxoeng::optionScanType(2), g.pointsPerDa);
    SpectrumPoints points = scan(weakFragments(5u), 50, 30.0, 5.0, 1.0 / g.sampling);
    if (g.singlePrecision) {
      for (raxoeng::SpectrumPoint& p : points) p.mz = static_cast<double>(static_cast<float>(p.mz));
    }
    SmartPtr<Spectrum> spectrum = delivered(points, Road::OneScan, grid);
    spectrum->prepare(raxoeng::EventSocketPtr());
    EXPECT_EQ(spectrum->censoredFloor().spread > 0.0, g.read) << g.sampling << " at " << g.pointsPerDa;
  }
  // Points sampled a little finer than the suited grid (every 0.006 or 0.0093 on a grid of 0.01): the
  // floor's tail gives hardly more peaks away from the fragments than the whole profile does.
  // Judged without the floor read there, its lone points gave broad envelopes, 30-50 a scan.
  for (const double sampling : {0.006, 0.0093}) {
    const std::vector<Envelope> envelopes = weakFragments(5u);
    const Found whole = oneScanFound(envelopes, 50, 0.0, options, 1.0 / sampling);
    const Found kept = oneScanFound(envelopes, 50, 30.0, options, 1.0 / sampling);
    ASSERT_GE(whole.fragments, 28u) << sampling;
    EXPECT_GE(kept.fragments + 2, whole.fragments) << sampling << ": " << kept.fragments << " of " << whole.fragments;
    EXPECT_LE(kept.peaks - kept.fragments, whole.peaks - whole.fragments + 4)
        << sampling << ": " << kept.peaks - kept.fragments << " and " << whole.peaks - whole.fragments;
  }
  // Where no tail stands above the threshold (45 over the same floor) or nothing was left out, no
  // such floor is read, and the spectrum is judged as before.
  for (const double threshold : {45.0, 0.0}) {
    SmartPtr<Spectrum> spectrum =
        delivered(scan(peaks_test::fortyFragments(5), 50, threshold, 5.0), Road::OneScan, options);
    spectrum->prepare(raxoeng::EventSocketPtr());
    EXPECT_EQ(spectrum->censoredFloor().spread, 0.0) << threshold;
  }
}
