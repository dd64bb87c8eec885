// The charges a candidate's points point at: an envelope's own charge, and the charges whose
// isotope spacing it also fills (charge 1 always, as a lone peak's answer), never a charge whose
// first spacing holds no peak; a level held over a stretch shows no spacing at all.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eng/candidate_charges.h"
#include "eng/proc_opts.h"
#include "eng/signal.h"
#include "eng/spectrum.h"

namespace {

using PAL::SmartPtr;
using raxoeng::CandidateCharges;
using raxoeng::ProcOpts;
using raxoeng::Signal;
using raxoeng::Spectrum;

const double kStep = 0.01;
const double kFirst = 590.0;
const std::size_t kPoints = 2001;  // 590..610

ProcOpts options()
{
  ProcOpts opts;
  const raxoeng::ScanType msms = raxoeng::optionScanType(2);
  opts.setMaxPeakCharge(msms, 4);
  opts.setRegriddingPointsPerDa(msms, 100);
  return opts;
}

// A profile of 0.01 with one envelope of charge z (monoisotopic m/z 600, FWHM 0.06), or with a
// level of 500 held over 596..604 where z is 0; a little signal everywhere else.
std::vector<raxoeng::SpectrumPoint> profile(int z)
{
  std::vector<raxoeng::SpectrumPoint> points(kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) points[i] = {kFirst + static_cast<double>(i) * kStep, 1.0 + (i % 3)};
  if (z == 0) {
    for (auto& p : points) {
      if (p.mz >= 596.0 && p.mz <= 604.0) p.intensity = 500.0;
    }
    return points;
  }
  std::vector<double> terms;
  raxoeng::isotopeEnvelope(600.0 * z, terms);
  const double sigma = 0.06 * Signal::kSigmaPerFwhm;
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const double centre = 600.0 + static_cast<double>(k) * Signal::kIsotopeSpacing / z;
    for (auto& p : points) {
      const double u = (p.mz - centre) / sigma;
      if (std::fabs(u) < 6.0) p.intensity += 100000.0 * terms[k] * std::exp(-0.5 * u * u);
    }
  }
  return points;
}

struct Case {
  const char* name;
  int envelopeCharge;  // 0: a held level, no envelope
  int16_t scoreCharge;
  std::vector<uint8_t> wanted;  // charges 1 to 4
};

const Case kCases[] = {
    {"charge 1", 1, 1, {1, 0, 0, 0}},
    {"charge 2", 2, 1, {1, 1, 0, 0}},
    {"charge 3", 3, 1, {1, 0, 1, 0}},
    {"charge 4: its spacing and twice it", 4, 1, {1, 1, 0, 1}},
    {"the score's charge is refined", 1, 3, {1, 0, 1, 0}},
    {"a held level shows no spacing", 0, 2, {1, 1, 0, 0}},
};

// The signal of the profile of an envelope of `envelopeCharge`, prepared as the fit prepares it.
void prepareSignal(Signal& signal, const ProcOpts& opts, int envelopeCharge)
{
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 1;
  record->profileState = 0;
  record->stepValue = kStep;
  *record->points = profile(envelopeCharge);
  SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, 2, 0), 900.0, raxoeng::kUnknownCharge, opts,
                                           raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  std::vector<raxoeng::TargetMzEntry> none;
  signal.prepare(*spectrum, opts, 0.0, none, raxoeng::EventSocketPtr());
}

TEST(CandidateCharges, RefinesTheChargesThePointsShow)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProcOpts opts = options();
    Signal signal{raxoeng::RefineParams()};
    prepareSignal(signal, opts, c.envelopeCharge);
    ASSERT_GT(signal.numPts(), 0u);
    signal.setChargeRange(1, 4);
    const uint32_t position = static_cast<uint32_t>(std::lround(signal.indexOf(600.0, true)));
    CandidateCharges charges;
    std::vector<uint8_t> wanted;
    charges.choose(signal, position, c.scoreCharge, 0.1 * Signal::kSigmaPerFwhm, wanted);
    EXPECT_EQ(wanted, c.wanted);
    if (c.envelopeCharge > 0) {
      ASSERT_TRUE(charges.top().found);
      EXPECT_NEAR(charges.top().mz, 600.0, 0.003);
      EXPECT_NEAR(charges.top().fwhm, 0.06, 0.01);
    } else {
      EXPECT_FALSE(charges.top().found);
    }
    uint64_t kept = 0;
    for (uint8_t w : c.wanted) kept += w;
    EXPECT_EQ(charges.work().candidates, 1u);
    EXPECT_EQ(charges.work().refined, kept);
    EXPECT_EQ(charges.work().passed, 4u - kept);
  }
}

// Centroids put on the grid: the same charges are chosen, and those the envelope's own charge
// explains wait for its fit: a charge whose spacing shows only as a divisor of a higher charge
// shown, and charge 1 or the score's charge where their spacing does not show. A profile's
// choice and a candidate without a spacing defer nothing.
struct DeferredCase {
  const char* name;
  int envelopeCharge;  // 0: a held level, no envelope
  int16_t scoreCharge;
  bool centroids;
  std::vector<uint8_t> deferred;  // charges 1 to 4
};

const DeferredCase kDeferredCases[] = {
    {"charge 1: nothing waits", 1, 1, true, {0, 0, 0, 0}},
    {"charge 2: charge 1 waits", 2, 1, true, {1, 0, 0, 0}},
    {"charge 3: charge 1 waits", 3, 1, true, {1, 0, 0, 0}},
    {"charge 4: charges 1 and 2 wait", 4, 1, true, {1, 1, 0, 0}},
    {"the score's charge without its spacing waits", 1, 3, true, {0, 0, 1, 0}},
    {"a held level shows no spacing: nothing waits", 0, 2, true, {0, 0, 0, 0}},
    {"a profile defers nothing", 4, 1, false, {0, 0, 0, 0}},
};

TEST(CandidateCharges, OnCentroidsTheOwnChargeIsRefinedFirst)
{
  for (const DeferredCase& c : kDeferredCases) {
    SCOPED_TRACE(c.name);
    const ProcOpts opts = options();
    Signal signal{raxoeng::RefineParams()};
    prepareSignal(signal, opts, c.envelopeCharge);
    ASSERT_GT(signal.numPts(), 0u);
    signal.setChargeRange(1, 4);
    const uint32_t position = static_cast<uint32_t>(std::lround(signal.indexOf(600.0, true)));
    CandidateCharges plain;
    std::vector<uint8_t> plainWanted;
    plain.choose(signal, position, c.scoreCharge, 0.1 * Signal::kSigmaPerFwhm, plainWanted);
    CandidateCharges charges;
    std::vector<uint8_t> wanted;
    charges.choose(signal, position, c.scoreCharge, 0.1 * Signal::kSigmaPerFwhm, wanted, c.centroids);
    EXPECT_EQ(wanted, plainWanted);
    EXPECT_EQ(charges.deferred(), c.deferred);
  }
}

}  // namespace
