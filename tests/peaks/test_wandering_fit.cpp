// A candidate whose fit wanders off it (to a peak beside it, leaving the candidate's own
// position untouched by the subtraction) is spent: the search does not come back to the same
// position to fit it the same way again and again until the stop rule for weak candidates ends
// the spectrum's fit, with the weaker fragments not yet fitted. The scan: an MS/MS profile of a
// 3+ precursor with tall fragments whose flanks overlap, stored without its floor (points of 45
// or less left out), copied with the monoisotopic m/z and charge of each of its envelopes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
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
using raxoeng::PeakColln;
using raxoeng::PeakPicker;
using raxoeng::ProcOpts;
using raxoeng::Spectrum;

struct Truth {
  double mz;
  int charge;
};

// The rows of a fixture file of tests/data/peaks/, its comment lines left out.
std::vector<std::pair<double, double>> rows(const std::string& name)
{
  std::ifstream in(std::string(HALVORN_TEST_DATA_DIR) + "/peaks/" + name);
  std::vector<std::pair<double, double>> result;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double a = 0.0;
    double b = 0.0;
    if (fields >> a >> b) result.emplace_back(a, b);
  }
  return result;
}

// MS/MS charges up to 4, 100 points per Da, half-width 0.02: the settings the run is fitted at.
ProcOpts suited()
{
  return peaks_test::suitedMsmsOptions();
}

SmartPtr<PeakColln> fit(bool chooseCharges)
{
  const ProcOpts options = suited();
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  // An mzXML profile scan: format 3, regridded.
  record->formatCode = 3;
  record->profileState = 1;
  record->stepValue = 0.0;
  for (const auto& [mz, intensity] : rows("tall_fragments_scan.txt")) record->points->push_back({mz, intensity});
  SmartPtr<Spectrum> spectrum(
      new Spectrum(record, raxoeng::ScanType(0, 2, 0), 1237.00891, 3, options, raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  PeakPicker picker{raxoeng::RefineParams()};
  picker.setChooseCharges(chooseCharges);
  raxoeng::CancelFlag cancel;
  std::vector<raxoeng::TargetMzEntry> none;
  return picker.findPeaks(*spectrum, options, raxoeng::FeatureFlags(false), 0.0, none, cancel,
                          raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
}

TEST(WanderingFit, EveryFragmentOfTheScanIsFittedPastACandidateItsFitLeaves)
{
  std::vector<Truth> truth;
  for (const auto& [mz, charge] : rows("tall_fragments_scan.truth.txt")) truth.push_back({mz, static_cast<int>(charge)});
  ASSERT_EQ(truth.size(), 25u);
  // Refined at the charges its points point at from the candidate's measured top, and at every
  // charge from its position.
  for (const bool chooseCharges : {true, false}) {
    SCOPED_TRACE(chooseCharges ? "chosen charges" : "every charge");
    const SmartPtr<PeakColln> peaks = fit(chooseCharges);
    std::size_t found = 0;
    std::string missed;
    for (const Truth& t : truth) {
      bool hit = false;
      for (const raxoeng::Peak& p : peaks->peaks()) hit = hit || (std::fabs(p.mz - t.mz) <= 0.01 && p.charge == t.charge);
      if (hit) {
        ++found;
      } else {
        missed += " " + std::to_string(t.mz) + "/" + std::to_string(t.charge);
      }
    }
    // Only the fragment at the scan's low edge (m/z 183.0, 3+, its first point at its top) may
    // be missed.
    EXPECT_GE(found, truth.size() - 1) << "missed:" << missed;
  }
}

}  // namespace
