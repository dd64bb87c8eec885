#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ntb/calibrator.h"
#include "ntb/icr_calib_imp.h"
#include "ntb/icr_space_charge_correction_calib_imp.h"

using ZDAL::NTB::CICRCalibImp;
using ZDAL::NTB::CICRCalibrationConstants;
using ZDAL::NTB::CICRSpaceChargeCorrectionCalibImp;
using ZDAL::NTB::CICRSpaceChargeCorrectionCalibrationConstants;

namespace {

const double S = 8.98846567431158e307;

CICRCalibrationConstants icrConstants(int mode, double a, double b, double c)
{
  CICRCalibrationConstants icr;
  icr.m_calibMode = mode;
  icr.m_ml3 = a;
  icr.m_ml2 = b;
  icr.m_ml1 = c;
  icr.m_si = 100;
  icr.m_swH = 1000.0;
  return icr;
}

CICRSpaceChargeCorrectionCalibImp calibrated(int mode, double a, double b, double c)
{
  CICRSpaceChargeCorrectionCalibrationConstants constants;
  constants.SetICRConstants(icrConstants(mode, a, b, c));
  CICRSpaceChargeCorrectionCalibImp imp;
  imp.SetCalibConstants(constants);
  return imp;
}

}  // namespace

TEST(IcrSpaceChargeCalibrator, SentinelIsTwoToThe1023)
{
  EXPECT_EQ(std::ldexp(1.0, 1023), CICRSpaceChargeCorrectionCalibImp::kSentinel);
  EXPECT_DOUBLE_EQ(S, CICRSpaceChargeCorrectionCalibImp::kSentinel);
}

TEST(IcrSpaceChargeCalibrator, G1WithoutSquareTerm)
{
  CICRSpaceChargeCorrectionCalibImp imp = calibrated(1, 0.0, 10.0, 1.0e8);
  EXPECT_EQ(1, imp.GetCalibrationError());
  EXPECT_EQ(0.0, imp.GetApexX());
  EXPECT_EQ(0.0, imp.GetApexY());
  EXPECT_DOUBLE_EQ(10.001, imp.GetLowerLimit());
  EXPECT_DOUBLE_EQ(1.0e8 / (10.0 + 2.5e5), imp.RawToMass(2.5e5));
  EXPECT_DOUBLE_EQ(1.0e8 / 15.0, imp.RawToMass(5.0));  // no limit without the square term
  EXPECT_EQ(S, imp.MassToRaw(0.0));
  EXPECT_EQ(S, imp.MassToRaw(-3.0));
  EXPECT_EQ(1, imp.GetCalibrationError());
  // Index 99 lies at frequency 0, below the lower limit: raised to it.
  EXPECT_DOUBLE_EQ(10.001, imp.DIndexToRaw(99.0));
  EXPECT_DOUBLE_EQ(1000.0, imp.DIndexToRaw(0.0));
}

// f = B + C / m + A / m^2 with A = 2e5, B = -3, C = 1e8 gives 124997.3125 at m = 800 (as the
// plain ICR calibrator); the inverse is the positive root of A u^2 + C u + B - f in u = 1/m.
TEST(IcrSpaceChargeCalibrator, G1ParabolaRoundTrip)
{
  CICRSpaceChargeCorrectionCalibImp imp = calibrated(1, 2.0e5, -3.0, 1.0e8);
  EXPECT_DOUBLE_EQ(-250.0, imp.GetApexX());
  EXPECT_DOUBLE_EQ(-2.9997, imp.GetLowerLimit());
  EXPECT_EQ(S, imp.RawToMass(-5.0));  // below the lower limit
  EXPECT_NEAR(124997.3125, imp.MassToRaw(800.0), 1e-8);
  EXPECT_NEAR(800.0, imp.RawToMass(124997.3125), 1e-9);
  std::vector<double> raws;
  std::vector<double> masses;
  EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{800.0, -1.0}, raws));
  EXPECT_EQ(S, raws[1]);
  EXPECT_EQ(1, imp.RawToMass(std::vector<double>{raws[0]}, masses));
  EXPECT_NEAR(800.0, masses[0], 1e-9);
}

TEST(IcrSpaceChargeCalibrator, G3AndModes)
{
  // m = B + C / f + A / f^2 with u = 1/f; the inverse from the mass goes back to f.
  CICRSpaceChargeCorrectionCalibImp g3 = calibrated(3, 2.0e5, -3.0, 1.0e8);
  EXPECT_EQ(S, g3.RawToMass(0.0));
  const double mass = g3.RawToMass(124533.00324532998);
  EXPECT_NEAR(800.0, mass, 1e-9);
  EXPECT_NEAR(124533.00324532998, g3.MassToRaw(mass), 124533.0 * 1e-12);
  EXPECT_EQ(0.0, g3.GetMinRaw());

  CICRSpaceChargeCorrectionCalibImp mode33 = calibrated(33, 2.0e5, -3.0, 1.0e8);
  EXPECT_EQ(0.0, mode33.GetApexX());
  EXPECT_EQ(-S, mode33.GetLowerLimit());
  EXPECT_NEAR(800.0, mode33.RawToMass(124533.00324532998), 1e-9);
  EXPECT_EQ(1, mode33.GetCalibrationError());

  CICRSpaceChargeCorrectionCalibImp imp = calibrated(0, 0.0, 0.0, 1.0e8);
  imp.SetMainCalibConstants(0.0, 0.0, 1.0e8, 101);
  EXPECT_EQ(104, imp.GetCalibrationError());
  imp = calibrated(0, 0.0, 0.0, 1.0e8);
  imp.SetMainCalibConstants(0.0, 0.0, 1.0e8, 40);
  double a, b, c;
  int mode;
  imp.GetMainCalibConstants(a, b, c, mode);
  EXPECT_EQ(40, mode);
  EXPECT_DOUBLE_EQ(400.0, imp.RawToMass(2.5e5));
  EXPECT_EQ(104, imp.GetCalibrationError());
  imp.SetCalibrationError(1);
  EXPECT_DOUBLE_EQ(2.5e5, imp.MassToRaw(400.0));
  EXPECT_EQ(104, imp.GetCalibrationError());
  imp.SetCalibrationError(1);
  imp.DIndexToRaw(3.0);
  EXPECT_EQ(104, imp.GetCalibrationError());
}

// Without correction data the G1 relation is the plain ICR calibrator's mode-1 relation, whose
// physical root (TILT set) is computed without cancellation. However small the square term,
// the two agree to rounding: a small ML3 must neither cancel the digits of the mass nor reflect
// the frequency about an apex that it does not have.
TEST(IcrSpaceChargeCalibrator, G1AgreesWithThePlainIcrCalibratorForEverySquareTerm)
{
  const double ml1 = 1.0e8;
  for (const int mode : {1, 5, 15, 25, 35}) {
    for (const double ml2 : {0.0, -3.0, 7.5}) {
      for (const double ml3 : {-50.0, -1.0, -1e-3, -1e-6, -1e-8, -1e-9, -1e-12, -1e-20, 1e-9, 1.0}) {
        CICRCalibrationConstants icr = icrConstants(mode == 1 ? 1 : 5, ml3, ml2, ml1);
        icr.m_tilt = 1;
        CICRCalibImp plain;
        plain.SetCalibConstants(icr);
        CICRSpaceChargeCorrectionCalibImp corrected = calibrated(mode, ml3, ml2, ml1);
        ASSERT_EQ(1, corrected.GetCalibrationError());
        for (const double mass : {50.0, 1000.0, 20000.0}) {
          const double frequency = plain.MassToRaw(mass);
          const double reference = plain.RawToMass(frequency);
          ASSERT_NEAR(mass, reference, mass * 1e-12);
          const std::string where = "mode " + std::to_string(mode) + " ML2 " + std::to_string(ml2) + " ML3 " +
                                    std::to_string(ml3) + " mass " + std::to_string(mass);
          EXPECT_NEAR(reference, corrected.RawToMass(frequency), reference * 1e-12) << where;
          EXPECT_NEAR(frequency, corrected.MassToRaw(mass), frequency * 1e-12) << where;
          std::vector<double> masses;
          EXPECT_EQ(1, corrected.RawToMass(std::vector<double>{frequency}, masses));
          EXPECT_NEAR(reference, masses.at(0), reference * 1e-12) << where;
          std::vector<double> raws;
          EXPECT_EQ(1, corrected.MassToRaw(std::vector<double>{mass}, raws));
          EXPECT_NEAR(frequency, raws.at(0), frequency * 1e-12) << where;
        }
        EXPECT_EQ(1, corrected.GetCalibrationError());
      }
    }
  }
}

// A pole of the relation is a point outside the valid range: the sentinel, never infinity.
TEST(IcrSpaceChargeCalibrator, PolesGiveTheSentinel)
{
  CICRSpaceChargeCorrectionCalibImp g0 = calibrated(0, 0.0, -250.0, 1.0e8);
  EXPECT_EQ(S, g0.RawToMass(250.0));
  CICRSpaceChargeCorrectionCalibImp g1 = calibrated(1, -1.0, 0.0, 1.0e8);
  EXPECT_EQ(S, g1.RawToMass(0.0));
  EXPECT_EQ(1, g1.GetCalibrationError());
}
