// Envelopes whose isotopes the points cannot show: at the engine's defaults (MS/MS charges up to
// 2, 10 points per Da) a 3+ or 4+ envelope is fitted as one 2+ hump about half a Da wide, a tenth
// of a Da or more off its first isotope. Such a hump is not a peak of the list; the envelopes of
// the charges the settings allow keep theirs, and the humps still count towards the spectrum's
// minimum number of peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/signal.h"
#include "eng/spectrum.h"
#include "synthetic_profile.h"

namespace {

using PAL::SmartPtr;
using peaks_test::Envelope;
using raxoeng::Spectrum;
using raxoeng::SpectrumPoints;

// Envelopes 60 Da apart from m/z 800, FWHM 0.09, of the charges given in turn.
std::vector<Envelope> envelopesOf(const std::vector<int16_t>& charges)
{
  std::vector<Envelope> result;
  for (std::size_t i = 0; i < charges.size(); ++i) {
    const double mz = 800.0 + 60.0 * static_cast<double>(i) + 0.137 * static_cast<double>(i % 5);
    result.push_back({mz, charges[i], 20000.0 + 3000.0 * static_cast<double>(i % 4), 0.09});
  }
  return result;
}

// The peaks of one MS/MS profile scan sampled every 0.01 on a floor of 20 (noise 2), as an mzXML
// scan delivers it, at the engine's defaults with `minPeakCount`.
std::vector<raxoeng::Peak> defaultsPeaks(const std::vector<Envelope>& envelopes, uint32_t minPeakCount)
{
  raxoeng::ProcOpts options;
  options.setMinPeakCount(raxoeng::optionScanType(2), minPeakCount);
  const SmartPtr<Spectrum> spectrum =
      peaks_test::preparedScan(peaks_test::syntheticProfile(700.0, 2000.0, 100.0, envelopes, 20.0, 2.0, 17), options);
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel,
                                                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  return peaks->peaks();
}

}  // namespace

TEST(MergedIsotopes, ChargesAboveTheMaximumGiveNoHumps)
{
  // Two of every three envelopes 1+ or 2+, the others 3+ or 4+.
  const std::vector<int16_t> charges = {1, 2, 3, 1, 2, 4, 2, 1, 3, 1, 2, 4, 2, 1, 3, 1, 2, 4};
  const std::vector<Envelope> envelopes = envelopesOf(charges);
  const std::vector<raxoeng::Peak> peaks = defaultsPeaks(envelopes, 1);
  std::size_t allowed = 0;
  std::size_t found = 0;
  for (const Envelope& e : envelopes) {
    if (e.charge > 2) {
      // No hump over the envelope: no peak wider than an isotope spacing of 4+ near its start.
      for (const raxoeng::Peak& p : peaks) {
        EXPECT_FALSE(std::fabs(p.mz - e.mz) < 0.4 && p.width() > 0.25)
            << "a peak at " << p.mz << " (" << p.charge << "+, width " << p.width() << ") over the " << e.charge
            << "+ envelope at " << e.mz;
      }
      continue;
    }
    ++allowed;
    for (const raxoeng::Peak& p : peaks) {
      if (std::fabs(p.mz - e.mz) < 0.02 && p.charge == e.charge) {
        ++found;
        break;
      }
    }
  }
  EXPECT_EQ(found, allowed);
  for (const raxoeng::Peak& p : peaks) {
    EXPECT_LT(p.width() * std::abs(static_cast<int>(p.charge)), raxoeng::Signal::kIsotopeSpacing)
        << "a peak at " << p.mz << " (" << p.charge << "+) as wide as its isotopes lie apart: " << p.width();
  }
}

TEST(MergedIsotopes, HumpsCountTowardsTheMinimumNumberOfPeaks)
{
  // Eight envelopes of 1+ or 2+ and four of 3+ or 4+: twelve envelopes of signal, eight listed.
  const std::vector<int16_t> charges = {1, 3, 2, 1, 4, 2, 1, 3, 2, 1, 4, 2};
  const std::vector<raxoeng::Peak> peaks = defaultsPeaks(envelopesOf(charges), 10);
  EXPECT_GE(peaks.size(), 8u);
  for (const raxoeng::Peak& p : peaks) {
    EXPECT_LE(std::abs(static_cast<int>(p.charge)), 2) << p.mz;
    EXPECT_LT(p.width() * std::abs(static_cast<int>(p.charge)), raxoeng::Signal::kIsotopeSpacing) << p.mz;
  }
}

TEST(MergedIsotopes, LowResolutionEnvelopesOfAllowedChargesAreKept)
{
  // An instrument of low resolution (FWHM 0.5) at 100 points per Da: the isotopes of every 2+
  // envelope merge at its own charge; the strong ones settle as such, the weaker ones on a noisy
  // floor do not. Their peaks are the envelopes' all the same, not humps of a charge above the
  // maximum: every 2+ envelope keeps a 2+ peak over its first isotopes.
  raxoeng::ProcOpts options;
  const raxoeng::ScanType st = raxoeng::optionScanType(2);
  options.setRegriddingPointsPerDa(st, 100);
  options.setUncentroidingPointsPerDa(st, 100);
  std::vector<Envelope> envelopes;
  for (int i = 0; i < 30; ++i) {
    const double total = (i % 3 == 0) ? 12000.0 : 2500.0 + 500.0 * (i % 4);
    envelopes.push_back({400.0 + 40.0 * i + 0.173 * (i % 7), static_cast<int16_t>(1 + i % 2), total, 0.5});
  }
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = 1;
  *record->points = peaks_test::syntheticProfile(350.0, 1650.0, 100.0, envelopes, 20.0, 5.0, 23);
  SmartPtr<Spectrum> spectrum(
      new Spectrum(record, raxoeng::ScanType(0, 2, 0), 1700.0, 2, options, raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel,
                                                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  for (const Envelope& e : envelopes) {
    if (e.charge != 2) continue;
    bool kept = false;
    for (const raxoeng::Peak& p : peaks->peaks()) kept = kept || (p.charge == 2 && std::fabs(p.mz - e.mz) < 0.2);
    EXPECT_TRUE(kept) << "no 2+ peak over the 2+ envelope at " << e.mz;
  }
}
