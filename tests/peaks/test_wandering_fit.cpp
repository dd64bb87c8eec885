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
#include "fixture_rows.h"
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

using peaks_test::fixtureRows;

// MS/MS charges up to 4, 100 points per Da, half-width 0.02: the settings the run is fitted at.
ProcOpts suited()
{
  return peaks_test::suitedMsmsOptions();
}

SmartPtr<PeakColln> fit(bool chooseCharges)
{
  const ProcOpts options = suited();
  const SmartPtr<Spectrum> spectrum =
      peaks_test::preparedScan(peaks_test::fixturePoints("tall_fragments_scan.txt"), options, 1237.00891, 3);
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
  for (const auto& [mz, charge] : fixtureRows("tall_fragments_scan.truth.txt")) truth.push_back({mz, static_cast<int>(charge)});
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
