/*
 * Tests the calibration constants on their own, without a calibrator. Check() answers 1 for usable
 * constants and 109 for others. Several classes take time-of-flight constants plus a parent mass
 * and derive their coefficients from them in the setters, so the tests call setters and compare
 * the derived fields with hand-worked values. goodTof() supplies the valid base, which keeps a
 * failing Check() tied to the value under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ntb/esquire_calibration_constants.h"
#include "ntb/icr_space_charge_correction_calibration_constants.h"
#include "ntb/lift2_calibration_constants.h"
#include "ntb/lift_calibration_constants.h"
#include "ntb/linear_calibration_constants.h"
#include "ntb/psd_calibration_constants.h"
#include "ntb/tof_temperature_compensated_calibration_constants.h"

using namespace ZDAL::NTB;

namespace {

// Delay and timebase come first here, unlike Tof() in test_calibrator.cpp, which starts with c0.
CTOFCalibrationConstants tof(double delay, double timebase, double c0, double c1, double c2)
{
  CTOFCalibrationConstants t;
  t.delay = delay;
  t.m_timebase = timebase;
  t.c0 = c0;
  t.c1 = c1;
  t.c2 = c2;
  return t;
}

CTOFCalibrationConstants goodTof()
{
  return tof(0.0, 1e-9, 0.5, 1000.0, 0.0);
}

}  // namespace

// Starting from goodTof(), the failing rows spoil one value at a time: c0 = 1001 is above c1 =
// 1000, c2 = -1000.5 outweighs c1, or the timebase is zero.
TEST(CalibrationConstants, TofCheck)
{
  const struct {
    CTOFCalibrationConstants constants;
    int expected;
  } cases[] = {
      {CTOFCalibrationConstants(), 109},
      {goodTof(), 1},
      {tof(0.0, 1e-9, 1001.0, 1000.0, 0.0), 109},
      {tof(0.0, 1e-9, 0.5, 1000.0, -1000.5), 109},
      {tof(-5.0, 1e-9, 0.5, 1000.0, 0.0), 1},  // the delay is not tested
      {tof(0.0, 0.0, 0.5, 1000.0, 0.0), 109},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.constants.Check());
}

// A negative index shift alone spoils otherwise valid Esquire constants, and default linear
// constants fail until c1 is set.
TEST(CalibrationConstants, SimpleKindsCheckTheirOwnRules)
{
  CEsquireCalibrationConstants esquire;
  esquire.c1 = 1.0;
  esquire.m_indexPerRaw = 2.0;
  EXPECT_EQ(1, esquire.Check());
  esquire.m_indexShift = -1.0;
  EXPECT_EQ(109, esquire.Check());

  CLinearCalibrationConstants linear;
  EXPECT_EQ(109, linear.Check());
  linear.c1 = 0.5;
  EXPECT_EQ(1, linear.Check());
}

TEST(CalibrationConstants, TypesCopiesAndEquality)
{
  std::vector<std::unique_ptr<CCalibrationConstants>> all;
  all.push_back(std::make_unique<CTOFCalibrationConstants>());
  all.push_back(std::make_unique<CEsquireCalibrationConstants>());
  all.push_back(std::make_unique<CICRCalibrationConstants>());
  all.push_back(std::make_unique<CLinearCalibrationConstants>());
  all.push_back(std::make_unique<CPSDCalibrationConstants>());
  all.push_back(std::make_unique<CLIFTCalibrationConstants>());
  all.push_back(std::make_unique<CTOFTemperatureCompensatedCalibrationConstants>());
  all.push_back(std::make_unique<CLift2CalibrationConstants>());
  all.push_back(std::make_unique<CICRSpaceChargeCorrectionCalibrationConstants>());
  // Both tables run parallel to the order of the push_back calls above; a class added there needs
  // its entry here at the same place.
  const int types[] = {1, 2, 3, 4, 6, 7, 9, 10, 11};
  const int modes[] = {-1, -1, -1, -1, 0, 0, -1, 0, -1};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(types[i], all[i]->GetType());
    EXPECT_EQ(modes[i], all[i]->m_calibMode);
    const std::unique_ptr<CCalibrationConstants> copy = all[i]->Clone();
    EXPECT_EQ(types[i], copy->GetType());
    EXPECT_TRUE(copy->IsEqual(*all[i]));
    // Changing the clone alone must make the two differ, which shows both that the mode takes part
    // in the comparison and that the clone shares no state with its source.
    copy->m_calibMode = 2;
    EXPECT_FALSE(copy->IsEqual(*all[i]));
    // The remainder wraps the last entry round to the first. Comparing with a foreign class has to
    // answer false rather than throw.
    EXPECT_FALSE(all[i]->IsEqual(*all[(i + 1) % all.size()]));  // another class
  }
}

TEST(CalibrationConstants, PsdSingleSegment)
{
  CPSDCalibrationConstants psd;
  psd.SetSingleSegment(goodTof(), 20.0, 10.0, 1000.0, 0, 5000);
  EXPECT_EQ((std::vector<double>{0.0, 0.0, 0.5}), psd.m_coefficients);
  EXPECT_EQ(3, psd.GetPSDMode());
  EXPECT_EQ(1, psd.Check());

  // The same values with the index limits swapped, 5000 before 0, are stored but fail the check.
  CPSDCalibrationConstants reversed;
  reversed.SetSingleSegment(goodTof(), 20.0, 10.0, 1000.0, 5000, 0);
  EXPECT_EQ(109, reversed.Check());
}

TEST(CalibrationConstants, PsdFastTableAndSpcOcp)
{
  CPSDCalibrationConstants fast;
  fast.SetFastTable(goodTof(), {1.0, 2.0, 3.0}, 20.0, 10.0, 80.0, 0, 100);
  // coefficient i = urefl * (parent / refFull)^(1 - i/2) * fast[i], parent / refFull = 4
  EXPECT_DOUBLE_EQ(40.0, fast.m_coefficients[0]);
  EXPECT_DOUBLE_EQ(40.0, fast.m_coefficients[1]);
  EXPECT_DOUBLE_EQ(30.0, fast.m_coefficients[2]);
  // Setting the parent mass recomputes the coefficients: the ratio is now 20 / 20 = 1, so the
  // first becomes 10 * 1 * 1.
  fast.SetParentMass(20.0);
  EXPECT_DOUBLE_EQ(10.0, fast.m_coefficients[0]);

  CPSDCalibrationConstants same;
  same.SetSpcOcp(goodTof(), {1.0, 1.0}, {5.0, 7.0}, 10.0, 10.0, 400.0, 100.0, 0, 10);
  // urefl equals refFull: k = 0; ratio 4
  EXPECT_DOUBLE_EQ(40.0, same.m_coefficients[0]);
  EXPECT_DOUBLE_EQ(20.0, same.m_coefficients[1]);

  CPSDCalibrationConstants other;
  other.SetSpcOcp(goodTof(), {1.0}, {5.0, 7.0}, 20.0, 10.0, 100.0, 100.0, 0, 10);
  // k = 0.001 * (5 + 7 * sqrt(10000))
  EXPECT_NEAR(10.0 + 0.705, other.m_coefficients[0], 1e-12);

  // With no second coefficient list and a last mass of zero the input is turned down whole: the
  // mode stays 0 and the first list is not stored either.
  CPSDCalibrationConstants refused;
  refused.SetSpcOcp(goodTof(), {1.0}, {}, 20.0, 10.0, 100.0, 0.0, 0, 10);
  EXPECT_EQ(0, refused.GetPSDMode());
  EXPECT_TRUE(refused.m_spcCoefficients.empty());
}

TEST(CalibrationConstants, LiftCoefficientsFollowTheParentMass)
{
  const std::vector<double> lift = {1.0, 2.0, 3.0, 4.0, 5.0};
  CLIFTCalibrationConstants same;
  same.SetAll(lift, 1000.0, 0.0, 0.0, goodTof(), 1000.0, 0.0, 0, 100);
  EXPECT_EQ(lift, same.m_coefficients);
  EXPECT_EQ(4u, same.m_order);
  EXPECT_EQ(1, same.Check());

  // The parent mass is 4 times that of the lift data. Coefficient j is scaled by 4 * 0.25^(j/4),
  // so the first grows fourfold, while for the last the factor is 4 * 0.25 = 1 and it stays 5.
  CLIFTCalibrationConstants heavier;
  heavier.SetAll(lift, 1000.0, 0.0, 0.0, goodTof(), 4000.0, 0.0, 0, 100);
  EXPECT_DOUBLE_EQ(4.0, heavier.m_coefficients[0]);
  EXPECT_NEAR(5.0, heavier.m_coefficients[4], 1e-12);
  EXPECT_NEAR(2.0 * 4.0 * std::pow(0.25, 0.25), heavier.m_coefficients[1], 1e-12);

  // The order is the number of coefficients less one in an unsigned 32-bit field, so an empty list
  // wraps round to 4294967295. Check() must refuse such constants.
  CLIFTCalibrationConstants empty;
  empty.SetLiftData({}, 1000.0, 0.0, 0.0);
  empty.SetParentDataNoWindow(goodTof(), 1000.0, 0.5);
  EXPECT_EQ(4294967295u, empty.m_order);
  EXPECT_TRUE(empty.m_noIndexWindow);
  EXPECT_EQ(109, empty.Check());
}

// In mode 1 the factor is 1 + (25 - 20) * 10 * 1e-6 = 1.00005; c1 is multiplied by it and c2
// divided. Modes 0 and 2 leave the values alone but are still marked compensated.
TEST(CalibrationConstants, TemperatureCompensation)
{
  const CTOFCalibrationConstants base = tof(0.0, 1e-9, 0.5, 1000.0, 2.0);
  const struct {
    int mode;
    double c1Factor;
  } cases[] = {{1, 1.00005}, {0, 1.0}, {2, 1.0}};
  for (const auto& c : cases) {
    CTOFTemperatureCompensatedCalibrationConstants t;
    t.Set(base, false, c.mode, 25.0, 20.0, 10.0);
    EXPECT_NEAR(1000.0 * c.c1Factor, t.m_tofConstants.c1, 1e-9) << c.mode;
    EXPECT_NEAR(2.0 / c.c1Factor, t.m_tofConstants.c2, 1e-12) << c.mode;
    EXPECT_TRUE(t.m_compensated);
  }
  CTOFTemperatureCompensatedCalibrationConstants compensated;
  // The second argument says that the base is already compensated, so c1 is stored unchanged at
  // 1000 and Get() divides the factor out again.
  compensated.Set(base, true, 1, 25.0, 20.0, 10.0);
  int mode = 0;
  double calib = 0.0, coefficient = 0.0, c0 = 0.0, c1 = 0.0, c2 = 0.0;
  EXPECT_TRUE(compensated.Get(mode, calib, coefficient, c0, c1, c2));
  EXPECT_NEAR(1000.0 / 1.00005, c1, 1e-9);
  EXPECT_EQ(1000.0, compensated.m_tofConstants.c1);
}

TEST(CalibrationConstants, Lift2TakesTheNearestPolynomialRescaled)
{
  CCalibPolynomial p;
  p.m_coefficients = {1.0, 2.0, 3.0};
  p.m_parentMass = 1000.0;
  p.m_rangeLow = 10.0;
  p.m_rangeHigh = 20.0;
  CLift2CalibrationConstants single;
  single.SetParentData(goodTof(), 4000.0, 0.0, 0, 100, false);
  single.SetLiftData({p}, CCalibPolynomial(), {7.0}, 3, 0);
  // sqrt(P / h) = 2: coefficient j times 2 * 0.5^j; mode 3 keeps the constant term.
  EXPECT_EQ((std::vector<double>{2.0, 2.0, 1.5}), single.m_derivedPolynomial.m_coefficients);
  EXPECT_EQ(4000.0, single.m_derivedPolynomial.m_parentMass);
  EXPECT_EQ(20.0, single.m_derivedPolynomial.m_rangeLow);
  EXPECT_EQ(1, single.Check());

  // Mode 0 replaces the constant term by the offset polynomial in the square root of the parent
  // mass: 1 + 0.5 * sqrt(4000), about 32.62. In the mode 3 case above, the offset 7.0 had no
  // effect.
  CLift2CalibrationConstants offset;
  offset.SetParentData(goodTof(), 4000.0, 0.0, 0, 100, false);
  offset.SetLiftData({p}, CCalibPolynomial(), {1.0, 0.5}, 0, 0);
  EXPECT_DOUBLE_EQ(1.0 + 0.5 * std::sqrt(4000.0), offset.m_derivedPolynomial.m_coefficients[0]);

  CCalibPolynomial q = p;
  q.m_parentMass = 9000.0;
  CLift2CalibrationConstants between;
  between.SetParentData(goodTof(), 4000.0, 0.0, 0, 100, false);
  between.SetLiftData({p, q}, CCalibPolynomial(), {}, 0, 0);
  // Chosen 1000 (nearer), neighbour 9000 rescaled by sqrt(4/9): w = 3000 / 8000.
  const double r = std::sqrt(4000.0 / 9000.0);
  const double w = 3000.0 / 8000.0;
  // The nearer polynomial weighs 0.625 and gives 3 * 2 * 0.25 = 1.5, the neighbour weighs 0.375
  // and gives 3 / (2/3) = 4.5, together 2.625.
  EXPECT_NEAR((1.0 - w) * 1.5 + w * 3.0 / r, between.m_derivedPolynomial.m_coefficients[2], 1e-12);
  // Without offset coefficients, mode 0 leaves a constant term of zero.
  EXPECT_EQ(0.0, between.m_derivedPolynomial.m_coefficients[0]);
}

// The corrected values are refreshed by each setter used here, so they can be read between the
// calls. The original constants reach them unchanged as long as no coefficients are set.
TEST(CalibrationConstants, IcrSpaceChargeCorrection)
{
  CICRCalibrationConstants icr;
  icr.m_ml1 = 100.0;
  icr.m_ml2 = 2.0;
  icr.m_ml3 = 3.0;
  icr.m_calibMode = 25;
  CICRSpaceChargeCorrectionCalibrationConstants sc;
  EXPECT_EQ(109, sc.Check());
  sc.SetICRConstantsAndMeasuredValue(icr, 1.5);
  EXPECT_EQ(1, sc.Check());
  EXPECT_EQ(2.0, sc.m_correctedMl2);  // no correction coefficients
  sc.SetCorrectionCoefficients({0.4, 10.0});
  // d = 0.5: ML2 + 0.2, ML1 + 5
  EXPECT_DOUBLE_EQ(2.2, sc.m_correctedMl2);
  EXPECT_DOUBLE_EQ(105.0, sc.m_correctedMl1);
  // With the reference equal to the measured 1.5, d becomes 0 and the 0.2 added before disappears.
  // The 2.25 is thus ML2 plus 0.25 from the extra correction, which leaves ML3 at 3.
  sc.SetReferenceValue(1.5);
  sc.SetExtraCorrection({1.0, 0.25});
  EXPECT_DOUBLE_EQ(2.25, sc.m_correctedMl2);
  EXPECT_DOUBLE_EQ(3.0, sc.m_correctedMl3);
}
