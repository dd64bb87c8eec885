/*
 * Checks the m/z-to-mass conversions, the checked setters of a peak record and the limits of the
 * peak-list format options. Refused values are caught as an HRESULT or an assertion text, and
 * charge and format options are then read back to show that the old value stayed.
 */
#include <gtest/gtest.h>

#include "eng/peak.h"
#include "eng/peak_list_fmt_opts.h"
#include "options_test_support.h"
#include "platform/registry/value.h"

namespace {

using raxoeng::Peak;

// At m/z 500.5 and charge 2, Mr is 500.5 * 2 - 2 * 1.007276 = 998.985448 and MH is 1.007276 more.
// At a negative charge the two proton masses are added for Mr, and one is taken off again for MH.
TEST(PeakRecord, MassConversions)
{
  EXPECT_NEAR(raxoeng::mzToMr(500.5, 2), 998.985448, 1e-9);
  EXPECT_NEAR(raxoeng::mzToMr(500.5, -2), 1003.014552, 1e-9);
  EXPECT_NEAR(raxoeng::mzToMH(500.5, 2), 999.992724, 1e-9);
  EXPECT_NEAR(raxoeng::mzToMH(500.5, -2), 1002.007276, 1e-9);
  EXPECT_EQ(raxoeng::mzToMH(500.5, 1), 500.5);
  EXPECT_EQ(raxoeng::mzToMH(500.5, -1), 500.5);
}

// Derived masses are 0 while the charge is unknown or the m/z is 0. The width 2.35482 is 2 *
// sqrt(2 * ln 2), the full width at half maximum of a Gaussian with sigma 1.
TEST(PeakRecord, DefaultsAndDerivedValues)
{
  Peak peak;
  EXPECT_EQ(peak.selector, -1);
  EXPECT_EQ(peak.charge, raxoeng::kUnknownCharge);
  peak.mz = 500.5;
  EXPECT_EQ(peak.mr(), 0.0);
  EXPECT_EQ(peak.mh(), 0.0);
  peak.setCharge(2);
  EXPECT_NEAR(peak.mh(), 999.992724, 1e-9);
  peak.mz = 0.0;
  EXPECT_EQ(peak.mr(), 0.0);
  peak.setWidth(2.35482004503095);
  EXPECT_NEAR(peak.sigma, 1.0, 1e-12);
  EXPECT_NEAR(peak.width(), 2.35482004503095, 1e-12);
}

// 40 and -40 are the outermost charges and 0 is refused as well; the last good value, -40, stays.
TEST(PeakRecord, ChargeAndSelectorChecks)
{
  Peak peak;
  peak.setCharge(40);
  peak.setCharge(-40);
  for (int16_t bad : {int16_t(41), int16_t(-41), int16_t(0)}) {
    EXPECT_EQ(optest::appErrorOf([&] { peak.setCharge(bad); }), int32_t(0x8004080E));
    EXPECT_EQ(peak.charge, -40);
  }
  EXPECT_EQ(optest::assertTextOf([&] { peak.setSelector(-1); }), L"Unknown peak selector value");
  peak.setSelector(0);
  EXPECT_EQ(peak.selector, 0);
}

TEST(PeakListFormatOptions, RangesAndRegistrySwitch)
{
  optest::useOwnRegistry("fmt-opts");
  raxoeng::PeakListFmtOpts options;
  EXPECT_FALSE(options.separateMultiPrecursorCharges());
  EXPECT_EQ(optest::appErrorOf([&] { options.setMaxPrecision(0); }), int32_t(0x8004041B));
  EXPECT_EQ(optest::appErrorOf([&] { options.setMaxPrecision(16); }), int32_t(0x8004041B));
  EXPECT_EQ(optest::appErrorOf([&] { options.setMaxPrecursorCharge(-1); }), int32_t(0x8004041B));
  EXPECT_EQ(optest::appErrorOf([&] { options.setMaxPrecursorCharge(41); }), int32_t(0x8004041B));
  EXPECT_EQ(optest::appErrorOf([&] { options.setFormat(4); }), int32_t(0x8004041C));
  EXPECT_EQ(optest::appErrorOf([&] { options.setFragmentIonsMassType(3); }), int32_t(0x8004041C));
  EXPECT_EQ(optest::appErrorOf([&] { options.setTitleTimeUnits(7); }), int32_t(0x8004081E));
  EXPECT_EQ(options.maxPrecision(), 8);
  EXPECT_EQ(options.maxPrecursorCharge(), 8);
  EXPECT_EQ(options.format(), 0);
  EXPECT_EQ(options.titleTimeUnits(), 4);
  const PAL::AppError error = optest::appErrorThrown([&] { options.setMaxPrecursorCharge(41); });
  EXPECT_EQ(error.message().arguments(), (std::vector<std::wstring>{L"0", L"40"}));
  options.setFormat(2);
  EXPECT_TRUE(options.separatePrecursorCharges());

  registry::Key key = optest::engineKey();
  // The string "1" leaves the switch off, the DWORD 1 turns it on. Each check builds new options
  // after the value is written.
  ASSERT_EQ(key.setValue(L"SeparateMultiPreChgs", registry::Value::string(L"1")), 0);
  EXPECT_FALSE(raxoeng::PeakListFmtOpts().separateMultiPrecursorCharges());
  ASSERT_EQ(key.setValue(L"SeparateMultiPreChgs", registry::Value::dword(1)), 0);
  EXPECT_TRUE(raxoeng::PeakListFmtOpts().separateMultiPrecursorCharges());
}

}  // namespace
