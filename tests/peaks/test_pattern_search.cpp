// Peak picking with the pattern-search fit (registry switch RefineMethod 0) instead of the
// refinement: the same envelopes, charges and order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "platform/registry/key.h"
#include "platform/registry/value.h"
#include "synthetic_profile.h"
#include "test_folder.h"

// Writes a zero RefineMethod into a registry folder of its own, then picks the peaks of a
// synthetic survey scan holding a 1+ and a 2+ envelope on a noisy floor. The switch has to be
// stored before the options are constructed, since they are checked for it at once. The peaks must
// come back in ascending m/z with the charges, positions and widths the profile was built from.
TEST(PatternSearch, FindsBothEnvelopesWithTheirCharges)
{
  // The process id keeps test processes running at the same time out of each other's registry
  // values.
  const std::string folder = std::string(HALVORN_TEST_TMP) + "/peaks_pattern_" + std::to_string(::getpid());
  ::mkdir(HALVORN_TEST_TMP, 0755);
  ::mkdir(folder.c_str(), 0755);
  TestFolderSweeper::removeAtTestEnd(folder);
  ::setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
  registry::Key key;
  ASSERT_EQ(registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key), 0);
  ASSERT_EQ(key.setValue(L"RefineMethod", registry::Value::dword(0)), 0);

  raxoeng::ProcOpts options;
  ASSERT_FALSE(options.refineFlag());
  // The second envelope is 2+, and a survey scan is otherwise fitted at charge 1.
  options.setMaxPeakCharge(raxoeng::optionScanType(1), 2);
  options.setBaselineCorrection(true);
  const std::vector<peaks_test::Envelope> envelopes = {{500.25, 1, 20000.0, 0.3}, {800.40, 2, 16000.0, 0.3}};
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 1;
  record->profileState = 0;
  // Has to agree with the 10 points per Da of the profile below: 1 / 10 = 0.1.
  record->stepValue = 0.1;
  *record->points = peaks_test::syntheticProfile(300.0, 1200.0, 10.0, envelopes, 20.0, 2.0, 7);
  raxoeng::Spectrum spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, options,
                             raxoeng::EventSocketPtr());
  spectrum.prepare(raxoeng::EventSocketPtr());

  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  PAL::SmartPtr<raxoeng::PeakColln> peaks = picker.detectPeaks(spectrum, raxoeng::FeatureFlags(false), cancel,
                                                               raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  // Stops the test on any other count, as the checks below index peaks 0 and 1.
  ASSERT_EQ(peaks->size(), 2u);
  EXPECT_NEAR(peaks->peaks()[0].mz, 500.25, 0.01);
  EXPECT_EQ(peaks->peaks()[0].charge, 1);
  EXPECT_NEAR(peaks->peaks()[1].mz, 800.40, 0.01);
  EXPECT_EQ(peaks->peaks()[1].charge, 2);
  for (const raxoeng::Peak& p : peaks->peaks()) {
    EXPECT_GE(p.rho, 0.7);
    EXPECT_LE(p.rho, 1.0);
    // Accepts widths from 0.24 to 0.36 around the 0.3 given to both envelopes.
    EXPECT_NEAR(p.width(), 0.3, 0.06);
  }
}
