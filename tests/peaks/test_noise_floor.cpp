// Profiles stored with their noise floor and fitted without a baseline subtracted: the floor is
// no signal, and a fit at a grid finer than the default (the 100 points per Da a user of a
// 0.01 Da profile chooses, or 50) must not fit it as broad envelopes. Only the fragments give
// peaks, at every grid, as with baseline correction.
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

using Found = peaks_test::TruthMatch;

// The peaks of one profile scan as an mzXML scan delivers it (format 3, regridded).
Found detected(const SpectrumPoints& points, int16_t level, const std::vector<Envelope>& envelopes,
               const raxoeng::ProcOpts& options)
{
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = 1;
  *record->points = points;
  SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, level, 0), level == 2 ? 900.0 : 0.0,
                                           level == 2 ? 2 : raxoeng::kUnknownCharge, options,
                                           raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  const SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel,
                                                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  return peaks_test::matchTruth(peaks->peaks(), envelopes);
}

}  // namespace

TEST(NoiseFloor, IsNeverFittedAsEnvelopesAtAnyGrid)
{
  // One MS/MS scan every 0.01 on a floor of 20 (noise 5), regridded at 10 to 100 points per Da:
  // at 50 and 100 the floor gave 420 to 440 broad envelopes of the widest width (about ten for
  // every fragment), at 10 and 20 none.
  for (const uint32_t seed : {5u, 6u}) {
    const std::vector<Envelope> envelopes = peaks_test::fortyFragments(seed);
    const SpectrumPoints points = peaks_test::syntheticProfile(100.0, 1500.0, 100.0, envelopes, 20.0, 5.0, seed);
    std::size_t atTwenty = 0;
    for (const uint32_t pointsPerDa : {10u, 20u, 50u, 100u}) {
      raxoeng::ProcOpts options;
      options.setRegriddingPointsPerDa(raxoeng::optionScanType(2), pointsPerDa);
      const Found found = detected(points, 2, envelopes, options);
      const std::string name = "seed " + std::to_string(seed) + ", " + std::to_string(pointsPerDa) + " points per Da";
      EXPECT_LE(found.unexplained, 5u) << name << ": " << found.envelopes << " fragments";
      if (pointsPerDa == 20) atTwenty = found.envelopes;
      // A finer grid finds at least the fragments of the coarser one.
      if (pointsPerDa > 20) {
        EXPECT_GE(found.envelopes, atTwenty) << name;
      }
    }
  }
}

TEST(NoiseFloor, OfAnMsScanIsNoEnvelopeAtTheDefaultGrid)
{
  // Survey scans of a few clusters every 0.01 on a floor of 6.5 (noise 1), at the defaults (10
  // points per Da): the floor gave about 130 envelopes besides the clusters.
  struct Case {
    const char* name;
    std::vector<Envelope> clusters;
    std::size_t unexplained;  // peaks the clusters give away from their monoisotopic m/z
  };
  const Case cases[] = {
      {"singly charged", {{450.25, 1, 60000.0, 0.08}, {620.3, 1, 40000.0, 0.08}, {910.45, 1, 50000.0, 0.1}}, 0},
      // Fitted at the survey's charge 1, a doubly charged cluster's isotope 0.5 up is a peak too.
      {"doubly charged", {{500.269, 2, 60000.0, 0.08}, {800.418, 2, 40000.0, 0.1}}, 2}};
  for (const Case& c : cases) {
    const SpectrumPoints points = peaks_test::syntheticProfile(400.0, 1000.0, 100.0, c.clusters, 6.5, 1.0, 3);
    const Found found = detected(points, 1, c.clusters, raxoeng::ProcOpts());
    EXPECT_EQ(found.envelopes, c.clusters.size()) << c.name;
    EXPECT_LE(found.unexplained, c.unexplained) << c.name;
  }
}
