#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration_test_support.h"
#include "ntb/calibrator.h"
#include "ntb/psd_calib_imp.h"
#include "ntb/tof_calib_imp.h"

using calibration_test::Tof;
using ZDAL::NTB::CCalibrator;
using ZDAL::NTB::CPSDCalibImp;
using ZDAL::NTB::CPSDCalibrationConstants;
using ZDAL::NTB::CTOFCalibImp;

namespace {

// Indices 0..4000 span the apparent masses 36..196 (raw 2000..4000).
const double kLowIndex = 0.0;
const double kHighIndex = 4000.0;

CPSDCalibrationConstants psd(const std::vector<double>& coefficients, double refFull = 1.0,
                             double parentMass = 150.0, double highIndex = kHighIndex)
{
  CPSDCalibrationConstants constants;
  constants.m_tofConstants = Tof(500.0, 1.6e7, 0.0, 2000.0, 0.5);
  constants.m_psdMode = 3;
  constants.m_refFull = refFull;
  constants.m_urefl = 1.0;
  constants.m_parentMass = parentMass;
  constants.m_lowIndex = kLowIndex;
  constants.m_highIndex = highIndex;
  constants.m_coefficients = coefficients;
  return constants;
}

// The apparent mass of an index under the PSD fixture's TOF constants.
double apparentMassAt(double index)
{
  CTOFCalibImp tof;
  tof.SetCalibConstants(Tof(500.0, 1.6e7, 0.0, 2000.0, 0.5));
  return tof.RawToMass(tof.DIndexToRaw(index));
}

// A cubic in sqrt(x) that rises over 36..196 but falls between about 92 and 108.
const std::vector<double> kDipping = {-995.0, 299.5, -30.0, 1.0};

double dipping(double x)
{
  const double r = std::sqrt(x) - 10.0;
  return r * r * r - 0.5 * r;
}

double dippingSlope(double x)
{
  const double r = std::sqrt(x) - 10.0;
  return (3.0 * r * r - 0.5) / (2.0 * std::sqrt(x));
}

}  // namespace

TEST(PsdCalibrator, MapsApparentMassesAndExtrapolatesBeyondBothEnds)
{
  // Without a reflector voltage the valid range is the spectrum's range widened by 0.001 and
  // the slopes outside it stay 1.
  CPSDCalibImp flat;
  flat.SetCalibConstants(psd({0.0, 1.0}, 0.0));
  EXPECT_DOUBLE_EQ(10.0, flat.AppMassToMass(100.0));
  const double low = apparentMassAt(kLowIndex) - 0.001;
  const double high = apparentMassAt(kHighIndex) + 0.001;
  EXPECT_NEAR(std::sqrt(high) + 50.0, flat.AppMassToMass(high + 50.0), 1e-9);
  EXPECT_NEAR(std::sqrt(low) - 20.0, flat.AppMassToMass(low - 20.0), 1e-9);

  // With one, the slopes are the mapping's own just inside the ends.
  CPSDCalibImp sloped;
  sloped.SetCalibConstants(psd({0.0, 1.0}));
  EXPECT_EQ(1, sloped.CheckCalibConstants());
  const double slopeHigh = 0.5 / std::sqrt(high - 1e-6);
  const double slopeLow = 0.5 / std::sqrt(low + 1e-6);
  EXPECT_NEAR(std::sqrt(high) + 50.0 * slopeHigh, sloped.AppMassToMass(high + 50.0), 1e-9);
  EXPECT_NEAR(std::sqrt(low) - 20.0 * slopeLow, sloped.AppMassToMass(low - 20.0), 1e-9);
}

TEST(PsdCalibrator, InverseMappingAndMassConversionsAgree)
{
  CPSDCalibImp imp;
  imp.SetCalibConstants(psd({0.0, 1.0}));
  ASSERT_EQ(1, imp.GetCalibrationError());
  EXPECT_NEAR(100.0, imp.MassToAppMass(10.0), 1e-7);
  // Raw 3000 is apparent mass 100, true mass 10.
  EXPECT_NEAR(10.0, imp.RawToMass(3000.0), 1e-9);
  EXPECT_NEAR(3000.0, imp.MassToRaw(10.0), 1e-6);

  const std::vector<double> masses = {7.0, 8.5, 10.0, 11.25, 13.9};
  std::vector<double> raws;
  EXPECT_EQ(1, imp.MassToRaw(masses, raws));
  ASSERT_EQ(masses.size(), raws.size());
  std::vector<double> back;
  EXPECT_EQ(1, imp.RawToMass(raws, back));
  for (size_t i = 0; i < masses.size(); ++i) {
    EXPECT_NEAR(imp.MassToRaw(masses[i]), raws[i], 1e-6);
    EXPECT_NEAR(masses[i], back[i], 1e-9);
  }

  // True masses the mapping never reaches give the end with the smaller residual.
  CPSDCalibImp ends;
  ends.SetCalibConstants(psd({0.0, 1.0}));
  EXPECT_DOUBLE_EQ(apparentMassAt(kHighIndex) + 0.001, ends.MassToAppMass(100.0));
  EXPECT_DOUBLE_EQ(apparentMassAt(kLowIndex) - 0.001, ends.MassToAppMass(1.0));
}

TEST(PsdCalibrator, ChecksThatTheMappingRises)
{
  // The parent mass lies in the dip: no search, and the check walks into the dip.
  CPSDCalibImp dip;
  dip.SetCalibConstants(psd(kDipping, 1.0, 100.0));
  EXPECT_EQ(109, dip.CheckCalibConstants());
  EXPECT_EQ(109, CCalibrator(psd(kDipping, 1.0, 100.0)).GetCalibrationError());

  // A check range wider than 10^6 whole masses is refused instead of walked.
  CPSDCalibImp wide;
  wide.SetCalibConstants(psd({0.0, 1.0}, 1.0, 150.0, 600000.0));
  EXPECT_GT(apparentMassAt(600000.0), 1e6);
  EXPECT_EQ(109, wide.CheckCalibConstants());
}

TEST(PsdCalibrator, SearchesTheValidRangeAroundTheParentMass)
{
  // At parent mass 150 the range [36, 196] fails (the dip) while the slope is positive: the
  // range starts at [120, 150], its low end moves down by 7.5 while the test holds (112.5
  // holds, 105 does not), and the high end stays because the last test failed.
  CPSDCalibImp imp;
  imp.SetCalibConstants(psd(kDipping, 1.0, 150.0));
  const double slopeLow = dippingSlope(112.5 + 1e-6);
  const double slopeHigh = dippingSlope(150.0 - 1e-6);
  EXPECT_NEAR(dipping(112.5) - 12.5 * slopeLow, imp.AppMassToMass(100.0), 1e-9);
  EXPECT_NEAR(dipping(150.0) + 10.0 * slopeHigh, imp.AppMassToMass(160.0), 1e-9);
  EXPECT_NEAR(dipping(130.0), imp.AppMassToMass(130.0), 1e-9);
  // Continued linearly, the mapping now rises over the whole check range.
  EXPECT_EQ(1, imp.CheckCalibConstants());
}

TEST(PsdCalibrator, FacadeCreatesItAndReportsMissingConstants)
{
  CCalibrator calibrator(psd({0.0, 1.0}));
  EXPECT_EQ(6, calibrator.GetID());
  EXPECT_EQ(1, calibrator.GetCalibrationError());
  EXPECT_NEAR(10.0, calibrator.RawToMass(3000.0), 1e-9);
  EXPECT_DOUBLE_EQ(2000.0 + 0.5 * 7, calibrator.IndexToRaw(7));

  CPSDCalibImp fresh;
  EXPECT_EQ(100.0, fresh.MassToRaw(10.0));
  EXPECT_EQ(100.0, fresh.RawToMass(3000.0));
  CPSDCalibrationConstants flat = psd({0.0, 1.0});
  flat.m_tofConstants.c1 = 0.0;
  CPSDCalibImp undefined;
  undefined.SetCalibConstants(flat);
  EXPECT_EQ(103.0, undefined.RawToMass(3000.0));
}
