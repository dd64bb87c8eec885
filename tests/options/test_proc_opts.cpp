/*
 * Checks the processing options as a plain object: defaults, setters and their ranges, the rules
 * that tie an option to MS level and ion polarity, copying, and the flags taken from the registry.
 * The options of a scan are picked with a scan type that optionScanType builds from a level and,
 * where given, a polarity. A setter either takes its values whole or throws and leaves the object
 * equal to what it was, which a table checks row by row. Registry flags are tested by writing a
 * value first and building the object afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "eng/feature_flags.h"
#include "eng/proc_opts.h"
#include "options_test_support.h"
#include "platform/registry/value.h"

namespace {

using raxoeng::ProcOpts;
using raxoeng::optionScanType;

// Gives each test a registry folder named after it, set before the test body builds its options.
// Without it, a value left by one test, such as RefineMethod, could change the result of another.
class ProcOptsModel : public ::testing::Test {
protected:
  void SetUp() override
  {
    optest::useOwnRegistry(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
};

// The vectors are compared whole, so order, names and number format all count: 33 lines, false
// written as 0, lists joined with semicolons, and 100000 written out rather than in exponent form.
TEST_F(ProcOptsModel, DefaultsAsText)
{
  const std::vector<std::wstring> lines = ProcOpts().formatAsText();
  const std::vector<std::wstring> expected = {
      L"MS.UncentroidingHalfWidth = 0.2",
      L"MS.UncentroidingPointsPerDa = 10",
      L"MS.RegriddingPointsPerDa = 10",
      L"MS.AggregationMethod = 1",
      L"MS.MinPeakCount = 1",
      L"MS.MaxPeakCharge = 1",
      L"MSMS.UncentroidingHalfWidth = 0.2",
      L"MSMS.UncentroidingPointsPerDa = 10",
      L"MSMS.RegriddingPointsPerDa = 10",
      L"MSMS.AggregationMethod = 2",
      L"MSMS.MinPeakCount = 10",
      L"MSMS.MaxPeakCharge = 2",
      L"MSMS.UsePrecursorAsMaxCharge = 0",
      L"MSMS.PrecursorChargeSources = 0;1",
      L"MSMS.PrecursorDefaultCharges = 2;3",
      L"MSMS.RedeterminePrecursorMZ = 0",
      L"MSMS.PrecursorMZTolerance = 3",
      L"MSMS.IgnoreSingleChargedPrecursor = 0",
      L"TimeDomain.MinPrecursorMass = 500",
      L"TimeDomain.MaxPrecursorMass = 5000",
      L"TimeDomain.PrecursorGroupingTolerance = 1",
      L"TimeDomain.MaxIntermediateScans = 1",
      L"TimeDomain.MinScansInGroup = 1",
      L"PeakSelection.FilteringThreshold = 0.7",
      L"PeakSelection.MinFilteringPeakMZ = 50",
      L"PeakSelection.MaxFilteringPeakMZ = 100000",
      L"PeakSelection.FilteringMinSNRatio = 10",
      L"PeakSelection.MinPeakWidth = 0.01",
      L"PeakSelection.ExpectedPeakWidth = 0.1",
      L"PeakSelection.MaxPeakWidth = 1",
      L"PeakSelection.MaxIterations = 500",
      L"PeakSelection.RejectWidthOutliers = 0",
      L"PeakSelection.BaselineCorrection = 0",
  };
  EXPECT_EQ(lines, expected);
}

// One row of the failure table: a label for the test output, the call to make and the HRESULT it
// must throw.
struct SetterFailure {
  const char* what;
  std::function<void(ProcOpts&)> call;
  int32_t hresult;
};

TEST_F(ProcOptsModel, FailingSettersRaiseTheirErrorAndChangeNothing)
{
  // The aggregation rows depend on these levels: method 2 is refused at level 1 and method 1 at
  // level 2, both with 0x80040810, while the value 3 gives 0x8004041C.
  const auto ms = optionScanType(1);
  const auto msms = optionScanType(2);
  // Rows that break two rules at once fix which check wins. For the widths 2, 1, 1 the minimum is
  // above the maximum and the expected width is below the minimum; the order error 0x80040419 is
  // the one thrown. With 0.01, 0.005, 1 only the expected width is wrong, which gives 0x80040811.
  // Charge ranges that end at 32767 must fail on their bounds: a loop that filled them first with
  // an int16_t counter could never get past that end.
  const std::vector<SetterFailure> cases = {
      {"peak width expected below minimum", [](ProcOpts& o) { o.setPeakWidthRange(0.01, 0.005, 1.0); }, int32_t(0x80040811)},
      {"peak width order first", [](ProcOpts& o) { o.setPeakWidthRange(2, 1, 1); }, int32_t(0x80040419)},
      {"peak width above 1000", [](ProcOpts& o) { o.setPeakWidthRange(1, 2, 1001); }, int32_t(0x8004041B)},
      {"charge range 2..41", [msms](ProcOpts& o) { o.setPrecursorDefaultChargeRange(msms, 2, 41); }, int32_t(0x8004041B)},
      {"charge range 0..2", [msms](ProcOpts& o) { o.setPrecursorDefaultChargeRange(msms, 0, 2); }, int32_t(0x8004041B)},
      {"charge range 3..2", [msms](ProcOpts& o) { o.setPrecursorDefaultChargeRange(msms, 3, 2); }, int32_t(0x80040419)},
      {"charge range 1..32767", [msms](ProcOpts& o) { o.setPrecursorDefaultChargeRange(msms, 1, 32767); }, int32_t(0x8004041B)},
      {"charge range -32768..32767", [msms](ProcOpts& o) { o.setPrecursorDefaultChargeRange(msms, -32768, 32767); }, int32_t(0x8004041B)},
      {"default charges {2, 50}", [msms](ProcOpts& o) { o.setPrecursorDefaultCharges(msms, {2, 50}); }, int32_t(0x8004041B)},
      {"default charges empty", [msms](ProcOpts& o) { o.setPrecursorDefaultCharges(msms, {}); }, int32_t(0x80040829)},
      {"aggregation 3", [ms](ProcOpts& o) { o.setAggregationMethod(ms, 3); }, int32_t(0x8004041C)},
      {"time domain for MS", [ms](ProcOpts& o) { o.setAggregationMethod(ms, 2); }, int32_t(0x80040810)},
      {"sum for MS/MS", [msms](ProcOpts& o) { o.setAggregationMethod(msms, 1); }, int32_t(0x80040810)},
      {"sources [0, 0]", [msms](ProcOpts& o) { o.setPrecursorChargeSources(msms, {0, 0}); }, int32_t(0x8004041D)},
      {"sources [1, 1]", [msms](ProcOpts& o) { o.setPrecursorChargeSources(msms, {1, 1}); }, int32_t(0x8004041D)},
      {"sources [0, 2]", [msms](ProcOpts& o) { o.setPrecursorChargeSources(msms, {0, 2}); }, int32_t(0x8004041C)},
      {"max peak charge 41", [ms](ProcOpts& o) { o.setMaxPeakCharge(ms, 41); }, int32_t(0x8004041B)},
      {"half width 0", [ms](ProcOpts& o) { o.setUncentroidingHalfWidth(ms, 0.0); }, int32_t(0x8004041B)},
      {"half width NaN", [ms](ProcOpts& o) { o.setUncentroidingHalfWidth(ms, std::nan("")); }, int32_t(0x8004041B)},
      {"points per Da 1001", [ms](ProcOpts& o) { o.setRegriddingPointsPerDa(ms, 1001); }, int32_t(0x8004041B)},
      {"min peak count 0", [msms](ProcOpts& o) { o.setMinPeakCount(msms, 0); }, int32_t(0x8004041B)},
      {"mz tolerance 101", [msms](ProcOpts& o) { o.setPrecursorMZTolerance(msms, 101); }, int32_t(0x8004041B)},
      {"mass range reversed", [](ProcOpts& o) { o.setPrecursorMassRange(6000, 5000); }, int32_t(0x80040419)},
      {"mass range below 1", [](ProcOpts& o) { o.setPrecursorMassRange(0.5, 5000); }, int32_t(0x8004041B)},
      {"min scans in group 0", [](ProcOpts& o) { o.setMinScansInGroup(0); }, int32_t(0x8004041B)},
      {"intermediate scans 101", [](ProcOpts& o) { o.setMaxIntermediateScans(101); }, int32_t(0x8004041B)},
      {"filtering threshold 1.0", [](ProcOpts& o) { o.setFilteringThreshold(1.0); }, int32_t(0x8004041B)},
      {"filtering m/z above 10^6", [](ProcOpts& o) { o.setFilteringPeakMZRange(50, 1000001); }, int32_t(0x8004041B)},
      {"S/N 0", [](ProcOpts& o) { o.setFilteringMinSNRatio(0); }, int32_t(0x8004041B)},
      {"iterations 0", [](ProcOpts& o) { o.setMaxIterations(0); }, int32_t(0x8004041B)},
  };
  for (const auto& c : cases) {
    // New options for each row, so that one row's effect cannot carry over into the next.
    ProcOpts options;
    options.setRejectWidthOutliers(true);  // a non-default value that must survive
    // Copied after the change above, so a failing setter that put the object back to its defaults
    // would be caught too.
    const ProcOpts before = options;
    EXPECT_EQ(optest::appErrorOf([&] { c.call(options); }), c.hresult) << c.what;
    EXPECT_TRUE(options == before) << c.what;
  }
}

// The message arguments hold the allowed range, not the refused value: a minimum width of
// 0.0000001 gives 1e-06 and 1000, and the charge 41 gives 1 and 40.
TEST_F(ProcOptsModel, RangeErrorCarriesTheBounds)
{
  ProcOpts options;
  const PAL::AppError width =
      optest::appErrorThrown([&] { options.setPeakWidthRange(0.0000001, 0.1, 1.0); });
  EXPECT_EQ(width.message().id(), 0xC801001Bu);
  EXPECT_EQ(width.message().arguments(), (std::vector<std::wstring>{L"1e-06", L"1000"}));
  const PAL::AppError charge = optest::appErrorThrown(
      [&] { options.setPrecursorDefaultChargeRange(optionScanType(2), 2, 41); });
  EXPECT_EQ(charge.message().arguments(), (std::vector<std::wstring>{L"1", L"40"}));
}

// Values at the edge that must be taken: aggregation method 0 at both levels, an empty source
// list, a range of a single charge and no intermediate scans at all.
TEST_F(ProcOptsModel, AcceptedEdgeValues)
{
  ProcOpts options;
  const auto ms = optionScanType(1);
  const auto msms = optionScanType(2);
  options.setAggregationMethod(ms, 0);
  options.setAggregationMethod(msms, 0);
  options.setPrecursorChargeSources(msms, {1, 0});
  EXPECT_EQ(options.precursorChargeSources(msms), (std::vector<int32_t>{1, 0}));
  options.setPrecursorChargeSources(msms, {});
  EXPECT_TRUE(options.precursorChargeSources(msms).empty());
  options.setPrecursorDefaultChargeRange(msms, 5, 5);
  EXPECT_EQ(options.precursorDefaultCharges(msms), (std::set<int16_t>{5}));
  options.setMaxIntermediateScans(0);
  EXPECT_EQ(options.maxIntermediateScans(), 0u);
  // The range is complete when no charge between the lowest and the highest is absent: 2 and 4
  // lack the 3, while 2, 3 and 4 have no gap.
  options.setPrecursorDefaultCharges(msms, {2, 4});
  EXPECT_FALSE(options.precursorDefChgRangeComplete(msms));
  options.setPrecursorDefaultCharges(msms, {2, 3, 4});
  EXPECT_TRUE(options.precursorDefChgRangeComplete(msms));
}

// Level 3 shares the MS/MS options of level 2, so a count set through one is read through the
// other, and the name stays MSMS.MinPeakCount. Levels 0 and -1 fail by assertion rather than by
// AppError, and so does asking level 1 for an option that exists for MS/MS scans.
TEST_F(ProcOptsModel, LevelAndPolarityRules)
{
  ProcOpts options;
  const auto level3 = optionScanType(3);
  options.setMinPeakCount(level3, 42);
  EXPECT_EQ(options.minPeakCount(optionScanType(2)), 42u);
  EXPECT_EQ(optest::assertTextOf([&] { options.minPeakCount(optionScanType(0)); }),
            L"Unknown MS level");
  EXPECT_EQ(optest::assertTextOf([&] { options.minPeakCount(optionScanType(-1)); }),
            L"Unknown MS level");
  EXPECT_EQ(optest::assertTextOf([&] { options.usePrecursorAsMaxCharge(optionScanType(1)); }),
            L"Invalid scan type for option.");
  // Charges are set for positive ions and read back with the sign turned for negative ones: the
  // maximum 2 comes back as -2, the defaults 2 and 3 as -2 and -3. Setting a charge through a
  // negative scan type is refused.
  const auto negative = optionScanType(2, 1);
  EXPECT_EQ(optest::assertTextOf([&] { options.setMaxPeakCharge(negative, 2); }),
            L"Invalid ion polarity");
  EXPECT_EQ(options.maxPeakCharge(negative), -2);
  EXPECT_EQ(options.precursorDefaultCharges(negative), (std::set<int16_t>{-3, -2}));
  // Minimum and maximum go by magnitude here: -2 is the minimum and -3 the maximum, the reverse of
  // the order inside the set.
  EXPECT_EQ(options.minPrecursorDefaultCharge(negative), -2);
  EXPECT_EQ(options.maxPrecursorDefaultCharge(negative), -3);
  EXPECT_EQ(optest::assertTextOf([&] { options.maxPeakCharge(optionScanType(2, -1)); }),
            L"Ion polarity not set");
  EXPECT_STREQ(options.minPeakCountName(level3), L"MSMS.MinPeakCount");
  EXPECT_TRUE(options.ignoresPrecursorChargeLimit());
}

// Changes the charge set and the source list after copying; a copy that shared either container
// would now show {4} or {1}.
TEST_F(ProcOptsModel, CopiesAreIndependent)
{
  ProcOpts options;
  const ProcOpts copy = options;
  options.setPrecursorDefaultCharges(optionScanType(2), {4});
  options.setPrecursorChargeSources(optionScanType(2), {1});
  EXPECT_EQ(copy.precursorDefaultCharges(optionScanType(2)), (std::set<int16_t>{2, 3}));
  EXPECT_EQ(copy.precursorChargeSources(optionScanType(2)), (std::vector<int32_t>{0, 1}));
  EXPECT_FALSE(options == copy);
}

// Without a value in the registry, the refine flag is on and the retain flag is off. The steps
// build on one another: a setValue replaces what an earlier one stored under the same name, and a
// new ProcOpts is built each time to pick it up, since the flag is looked at through a temporary
// object.
TEST_F(ProcOptsModel, RefineFlagAndRetainFitDataFromRegistry)
{
  EXPECT_TRUE(ProcOpts().refineFlag());
  EXPECT_FALSE(raxoeng::readRetainFitDataSetting());
  registry::Key key = optest::engineKey();
  ASSERT_EQ(key.setValue(L"RefineMethod", registry::Value::dword(0)), 0);
  EXPECT_FALSE(ProcOpts().refineFlag());
  ASSERT_EQ(key.setValue(L"RefineMethod", registry::Value::dword(2)), 0);
  EXPECT_TRUE(ProcOpts().refineFlag());
  ASSERT_EQ(key.setValue(L"RefineMethod", registry::Value::string(L"0")), 0);
  EXPECT_TRUE(ProcOpts().refineFlag()) << "a string \"0\" is not a DWORD 0";
  ASSERT_EQ(key.setValue(L"RetainFitData", registry::Value::dword(1)), 0);
  EXPECT_TRUE(raxoeng::readRetainFitDataSetting());
  // FeatureFlags must give the same answer as the free function for the same stored value.
  EXPECT_TRUE(raxoeng::FeatureFlags().retainFitData());
  ASSERT_EQ(key.setValue(L"RetainFitData", registry::Value::dword(0)), 0);
  EXPECT_FALSE(raxoeng::readRetainFitDataSetting());
}

}  // namespace
