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
// noise 2 (the peaks with a relative noise of 3%).
SpectrumPoints aboveThreshold(const std::vector<Envelope>& envelopes, uint32_t seed, double threshold)
{
  SpectrumPoints points = peaks_test::syntheticProfile(100.0, 1500.0, 100.0, envelopes, 0.0, 0.0, seed);
  std::mt19937 random(seed + 1000);
  std::normal_distribution<double> relative(0.0, 0.03);
  std::normal_distribution<double> floor(5.0, 2.0);
  SpectrumPoints kept;
  for (raxoeng::SpectrumPoint& p : points) {
    p.intensity = std::max(0.0, p.intensity * (1.0 + relative(random)) + floor(random));
    if (p.intensity > threshold) kept.push_back(p);
  }
  return kept;
}

// Ion counts every 0.01 over m/z 100-1500: a Poisson draw of the envelopes' signal plus a carpet
// of `carpet` stray ions a point, the points that counted none left out.
SpectrumPoints ionCounts(const std::vector<Envelope>& envelopes, uint32_t seed, double carpet, double from = 100.0,
                         double to = 1500.0)
{
  const SpectrumPoints signal = peaks_test::syntheticProfile(from, to, 100.0, envelopes, 0.0, 0.0, seed);
  std::mt19937 random(seed + 2000);
  SpectrumPoints kept;
  for (const raxoeng::SpectrumPoint& p : signal) {
    std::poisson_distribution<int> ions(std::max(0.0, p.intensity) + carpet);
    const int count = ions(random);
    if (count > 0) kept.push_back({p.mz, static_cast<double>(count)});
  }
  return kept;
}

using Found = peaks_test::TruthMatch;

// The peaks of one MS/MS profile scan as an mzXML scan delivers it (format 3, regridded).
Found detected(const SpectrumPoints& points, const std::vector<Envelope>& envelopes, uint32_t pointsPerDa)
{
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(raxoeng::optionScanType(2), pointsPerDa);
  options.setMaxPeakCharge(raxoeng::optionScanType(2), 4);
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = 1;
  *record->points = points;
  SmartPtr<Spectrum> spectrum(
      new Spectrum(record, raxoeng::ScanType(0, 2, 0), 1500.0, 2, options, raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel,
                                                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  return peaks_test::matchTruth(peaks->peaks(), envelopes);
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
