#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../zirido/zirido_test_support.h"
#include "calibration_test_support.h"
#include "ntb/calibrator.h"
#include "ntb/lift2_calib_imp.h"
#include "ntb/lift_calib_imp.h"

using calibration_test::Tof;
using ZDAL::NTB::CCalibPolynomial;
using ZDAL::NTB::CCalibrator;
using ZDAL::NTB::CLift2CalibImp;
using ZDAL::NTB::CLift2CalibrationConstants;
using ZDAL::NTB::CLIFTCalibImp;
using ZDAL::NTB::CLIFTCalibrationConstants;
using zirido_test::TempFolder;

namespace {

// Mass as a polynomial in the square root of the shifted raw value, rising over the raw axis.
const std::vector<double> kLiftCoefficients = {-5.0, 0.01, 0.001, 0.0, 1.6e-5};
const double kShift = 100.0;

// Index 0 is raw 2000, index 80000 raw 42000.
CLIFTCalibrationConstants lift(bool window = true, double c0 = 500.0)
{
  CLIFTCalibrationConstants constants;
  const auto tof = Tof(c0, 1.6e7, 0.0, 2000.0, 0.5);
  if (window) {
    constants.SetAll(kLiftCoefficients, 900.0, 1000.0, 60000.0, tof, 900.0, kShift, 0, 80000);
  } else {
    constants.SetAllNoWindow(kLiftCoefficients, 900.0, 1000.0, 60000.0, tof, 900.0, kShift);
  }
  return constants;
}

double liftMass(double raw)
{
  const double r = std::sqrt(raw - kShift);
  double mass = 0.0;
  for (size_t i = kLiftCoefficients.size(); i-- > 0;) mass = mass * r + kLiftCoefficients[i];
  return mass;
}

CCalibPolynomial polynomial(const std::vector<double>& coefficients, double low, double high)
{
  CCalibPolynomial p;
  p.m_coefficients = coefficients;
  p.m_parentMass = 1000.0;
  p.m_rangeLow = low;
  p.m_rangeHigh = high;
  return p;
}

// Shifted raw = 100 + 250 u + 0.5 u^2 of u = sqrt(corrected mass); the correction is near the
// identity.
const std::vector<double> kRootCoefficients = {100.0, 250.0, 0.5};
const std::vector<double> kCorrection = {0.01, 1.0001, 1e-8};

CLift2CalibrationConstants lift2(int parameter, double rootHigh = 300.0)
{
  CLift2CalibrationConstants constants;
  constants.m_tofConstants = Tof(500.0, 1.6e7, 0.0, 2000.0, 0.5);
  constants.m_derivedPolynomial = polynomial(kRootCoefficients, 1.0, rootHigh);
  constants.m_derivedSecondPolynomial = polynomial(kCorrection, 0.0, 90000.0);
  constants.m_currentTLftCor = kShift;
  constants.m_lift2Parameter = parameter;
  constants.m_noIndexWindow = true;
  constants.m_liftDataSet = 1;
  constants.m_parentDataSet = 1;
  return constants;
}

double rootRaw(double u)
{
  return kRootCoefficients[0] + u * (kRootCoefficients[1] + u * kRootCoefficients[2]) + kShift;
}

std::string joined(const std::vector<double>& values)
{
  std::string text;
  char buffer[32];
  for (const double value : values) {
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    text += (text.empty() ? "" : ",") + std::string(buffer);
  }
  return text;
}

std::vector<double> numbers(const std::string& text)
{
  std::istringstream in(text);
  std::vector<double> values;
  double value = 0.0;
  while (in >> value) values.push_back(value);
  return values;
}

}  // namespace

TEST(LiftCalibrator, ConvertsThroughTheShiftedSquareRootPolynomial)
{
  CLIFTCalibImp imp;
  imp.SetCalibConstants(lift());
  ASSERT_EQ(1, imp.GetCalibrationError());
  for (const double raw : {2500.0, 10000.0, 41000.0}) {
    EXPECT_NEAR(liftMass(raw), imp.RawToMass(raw), 1e-9 * liftMass(raw));
    EXPECT_NEAR(raw, imp.MassToRaw(liftMass(raw)), 1e-6);
  }
  const std::vector<double> masses = {liftMass(3000.0), liftMass(20000.0), liftMass(40000.0)};
  std::vector<double> raws;
  EXPECT_EQ(1, imp.MassToRaw(masses, raws));
  std::vector<double> back;
  EXPECT_EQ(1, imp.RawToMass(raws, back));
  for (size_t i = 0; i < masses.size(); ++i) {
    EXPECT_NEAR(imp.MassToRaw(masses[i]), raws[i], 1e-6);
    EXPECT_NEAR(masses[i], back[i], 1e-9 * masses[i]);
  }
  // Outside the index window the search fails: 0, without an error code.
  EXPECT_EQ(0.0, imp.MassToRaw(liftMass(50000.0)));
  EXPECT_EQ(1, imp.GetCalibrationError());
}

TEST(LiftCalibrator, WithoutIndexWindowTheSearchRangeGrows)
{
  // Without a window the search starts at raw 1899..1901 and the upper end doubles.
  CLIFTCalibImp imp;
  imp.SetCalibConstants(lift(false));
  for (const double raw : {50000.0, 59000.0, 1900.5}) {
    EXPECT_NEAR(raw, imp.MassToRaw(liftMass(raw)), 1e-6 * raw) << raw;
  }
  std::vector<double> raws;
  EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{liftMass(58000.0), liftMass(2500.0)}, raws));
  EXPECT_NEAR(58000.0, raws[0], 1e-6 * 58000.0);
  EXPECT_NEAR(2500.0, raws[1], 1e-6 * 2500.0);
}

TEST(LiftCalibrator, MissingDataLeaveItUncalibratedAndTheTofVerdictIsIgnored)
{
  CLIFTCalibrationConstants liftOnly;
  liftOnly.SetLiftData(kLiftCoefficients, 900.0, 1000.0, 60000.0);
  CLIFTCalibImp imp;
  imp.SetCalibConstants(liftOnly);
  EXPECT_EQ(0.0, imp.RawToMass(5000.0));
  EXPECT_EQ(100, imp.GetCalibrationError());

  // c0 above c1 fails the TOF check; the embedded calibrator's 109 becomes 1.
  CLIFTCalibImp tolerant;
  tolerant.SetCalibConstants(lift(true, 2e7));
  EXPECT_EQ(1, tolerant.GetCalibrationError());
  EXPECT_DOUBLE_EQ(2000.0 + 0.5 * 10, tolerant.IndexToRaw(10));
  EXPECT_EQ(1, tolerant.GetCalibrationError());
  CCalibrator facade(lift(true, 2e7));
  EXPECT_EQ(7, facade.GetID());
  EXPECT_EQ(1, facade.GetCalibrationError());
  EXPECT_NEAR(liftMass(5000.0), facade.RawToMass(5000.0), 1e-9 * liftMass(5000.0));
}

TEST(LiftCalibrator, AgreesWithNumpy)
{
  if (!zirido_test::HasPython()) GTEST_SKIP() << "python3 is absent";
  CLIFTCalibImp imp;
  imp.SetCalibConstants(lift());
  const std::vector<double> raws = {2100.0, 5000.0, 12345.6, 30000.0, 41900.0};
  const std::vector<double> masses = {100.0, 900.0, 2500.0, 10000.0, 25000.0};
  TempFolder folder;
  const std::string code =
      "import sys\n"
      "try:\n"
      "    import numpy as np\n"
      "except ImportError:\n"
      "    sys.exit(3)\n"
      "c = [float(v) for v in sys.argv[1].split(',')]\n"
      "shift, lo, hi = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])\n"
      "f = lambda x: np.polynomial.polynomial.polyval(np.sqrt(x), c)\n"
      "out = [f(float(r) - shift) for r in sys.argv[5].split(',')]\n"
      "for m in [float(v) for v in sys.argv[6].split(',')]:\n"
      "    a, b = lo, hi\n"
      "    for _ in range(200):\n"
      "        mid = 0.5 * (a + b)\n"
      "        if f(mid) < m: a = mid\n"
      "        else: b = mid\n"
      "    out.append(0.5 * (a + b) + shift)\n"
      "open(sys.argv[7], 'w').write(' '.join('%.17g' % v for v in out))\n";
  // The search interval of the window: raw of index 0 and 80000, shifted, widened by 1.
  const std::vector<std::string> arguments = {joined(kLiftCoefficients), "100", "1899", "41901", joined(raws),
                                              joined(masses), folder.File("out.txt")};
  if (!zirido_test::RunPython(code, arguments)) GTEST_SKIP() << "python3 numpy is absent";
  const std::vector<double> expected = numbers(folder.Read("out.txt"));
  ASSERT_EQ(raws.size() + masses.size(), expected.size());
  for (size_t i = 0; i < raws.size(); ++i) EXPECT_NEAR(expected[i], imp.RawToMass(raws[i]), 1e-8 * expected[i]);
  for (size_t i = 0; i < masses.size(); ++i) {
    const double want = expected[raws.size() + i];
    EXPECT_NEAR(want, imp.MassToRaw(masses[i]), 1e-8 * want);
  }
}

TEST(Lift2Calibrator, SolvesTheRootPolynomialAndTheMassCorrection)
{
  // Without the parameter the mass is the square of the root found; the correction is not
  // inverted.
  CLift2CalibImp plain;
  plain.SetCalibConstants(lift2(0));
  ASSERT_EQ(1, plain.GetCalibrationError());
  EXPECT_NEAR(400.0, plain.RawToMass(rootRaw(20.0)), 1e-9);
  EXPECT_NEAR(rootRaw(std::sqrt(0.01 + 1.0001 * 400.0 + 1e-8 * 400.0 * 400.0)), plain.MassToRaw(400.0), 1e-9);

  CLift2CalibImp corrected;
  corrected.SetCalibConstants(lift2(1));
  const std::vector<double> masses = {150.0, 400.0, 2500.0, 60000.0};
  std::vector<double> raws;
  EXPECT_EQ(1, corrected.MassToRaw(masses, raws));
  std::vector<double> back;
  EXPECT_EQ(1, corrected.RawToMass(raws, back));
  for (size_t i = 0; i < masses.size(); ++i) {
    EXPECT_NEAR(masses[i], corrected.RawToMass(raws[i]), 1e-8 * masses[i]);
    EXPECT_NEAR(masses[i], back[i], 1e-8 * masses[i]);
  }
  // Beyond the root range the search range grows (up to 10^10).
  const double far = corrected.MassToRaw(120000.0);
  EXPECT_NEAR(120000.0, corrected.RawToMass(far), 1e-8 * 120000.0);
}

// With an index window (index 0 at raw 2000, index 80000 at raw 42000) the square root of the
// mass is searched between the roots of the window's shifted raw ends; raws outside the window
// find no root.
TEST(Lift2Calibrator, IndexWindowBoundsTheSearchOnTheRootAxis)
{
  for (const int parameter : {0, 1}) {
    CLift2CalibrationConstants constants = lift2(parameter);
    constants.m_noIndexWindow = false;
    constants.m_lowIndex = 0;
    constants.m_highIndex = 80000;
    CLift2CalibImp windowed;
    windowed.SetCalibConstants(constants);
    CLift2CalibImp open;
    open.SetCalibConstants(lift2(parameter));
    ASSERT_EQ(1, windowed.GetCalibrationError());
    ASSERT_TRUE(windowed.GetCalibrationStatus());
    // Inside the window the masses are those found without a window (the round trip is exact
    // when the mass correction is inverted too).
    std::vector<double> raws;
    std::vector<double> expected;
    for (const double mass : {100.0, 400.0, 2500.0, 15000.0}) {
      const double raw = open.MassToRaw(mass);
      ASSERT_GT(raw, 2000.0);
      ASSERT_LT(raw, 42000.0);
      EXPECT_NEAR(raw, windowed.MassToRaw(mass), 1e-9 * raw);
      const double found = open.RawToMass(raw);
      if (parameter != 0) EXPECT_NEAR(mass, found, 1e-8 * mass);
      EXPECT_NEAR(found, windowed.RawToMass(raw), 1e-9 * mass) << "parameter " << parameter;
      raws.push_back(raw);
      expected.push_back(found);
    }
    std::vector<double> back;
    EXPECT_EQ(1, windowed.RawToMass(raws, back));
    ASSERT_EQ(expected.size(), back.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], back[i], 1e-8 * expected[i]);
    // Raw 70200, past the window's end, finds no root: no mass (0, or the mass correction's
    // inverse at 0).
    EXPECT_GT(1.0, std::fabs(windowed.RawToMass(rootRaw(200.0))));
    EXPECT_EQ(1, windowed.GetCalibrationError());
  }
}

TEST(Lift2Calibrator, StaysUncalibratedWhenTheCheckFailsAndBoundsTheToleranceScan)
{
  CLift2CalibrationConstants broken = lift2(1);
  broken.m_derivedPolynomial.m_coefficients = {100.0};
  CLift2CalibImp imp;
  imp.SetCalibConstants(broken);
  EXPECT_FALSE(imp.GetCalibrationStatus());
  EXPECT_EQ(0.0, imp.RawToMass(5000.0));
  EXPECT_EQ(100, imp.GetCalibrationError());
  std::vector<double> out;
  EXPECT_EQ(100, imp.RawToMass(std::vector<double>{1.0, 2.0}, out));
  EXPECT_EQ(2u, out.size());

  // A root range up to 10^6 would be scanned 10^11 times in steps of 10; the scan is capped.
  CLift2CalibImp wide;
  wide.SetCalibConstants(lift2(1, 1e6));
  EXPECT_TRUE(wide.GetCalibrationStatus());
  EXPECT_NEAR(400.0, wide.RawToMass(wide.MassToRaw(400.0)), 1e-8 * 400.0);
}

// An index window narrower than the spectrum: the raws outside it find no root and hold 0,
// but the mass correction of the points inside is searched around their own masses, so the
// vector form corrects them as the point form does.
TEST(Lift2Calibrator, MassCorrectionOfAVectorRunsOverTheWindowsOwnResults)
{
  CLift2CalibrationConstants constants = lift2(1);
  constants.m_noIndexWindow = false;
  constants.m_lowIndex = 1000;
  constants.m_highIndex = 99000;
  CLift2CalibImp windowed;
  windowed.SetCalibConstants(constants);
  ASSERT_TRUE(windowed.GetCalibrationStatus());
  CLift2CalibImp uncorrected;
  constants.m_lift2Parameter = 0;
  uncorrected.SetCalibConstants(constants);

  // Index 0 is raw 2000 and each index adds 0.5; the first and last lie outside the window.
  std::vector<double> raws;
  for (const double index : {0.0, 1000.0, 20000.0, 50000.0, 99000.0, 100000.0}) raws.push_back(2000.0 + 0.5 * index);
  std::vector<double> masses;
  EXPECT_EQ(1, windowed.RawToMass(raws, masses));
  ASSERT_EQ(raws.size(), masses.size());
  EXPECT_GT(1.0, std::fabs(masses.front()));
  EXPECT_GT(1.0, std::fabs(masses.back()));
  for (size_t i = 1; i + 1 < raws.size(); ++i) {
    const double expected = windowed.RawToMass(raws[i]);
    EXPECT_NEAR(expected, masses[i], 1e-9 * expected) << "raw " << raws[i];
    // The correction is there to be lost: it moves the mass by far more than the tolerance.
    EXPECT_GT(std::fabs(uncorrected.RawToMass(raws[i]) - expected), 1e-6 * expected) << "raw " << raws[i];
  }
}
