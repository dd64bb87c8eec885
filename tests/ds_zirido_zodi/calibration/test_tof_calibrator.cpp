/*
 * Checks the conversions between mass, raw time and index, both directly on CTOFCalibImp and
 * through the CCalibrator facade. Results come back on two channels: the vector forms return a
 * status, while the scalar forms return the value and leave their status in GetCalibrationError. A
 * status of 1 means success. The recorded code lasts beyond the call that set it, so the tests
 * reset it or build a new calibrator before they look for a new failure. Constants have to be
 * installed before a conversion gives a meaningful value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration_test_support.h"
#include "ntb/calibrator.h"
#include "ntb/ntb_serialize_exception.h"
#include "ntb/tof_calib_imp.h"

using calibration_test::Tof;
using ZDAL::NTB::CCalibrator;
using ZDAL::NTB::CHPCData;
using ZDAL::NTB::CTOFCalibImp;

namespace {

// Returns the calibrator by value, so each caller has its own constants and its own recorded error
// code.
CTOFCalibImp calibrated(const ZDAL::NTB::CTOFCalibrationConstants& constants)
{
  CTOFCalibImp imp;
  imp.SetCalibConstants(constants);
  return imp;
}

}  // namespace

TEST(TofCalibrator, MassAndRawRoundTrip)
{
  const struct {
    double c2;
    double mass;
  } cases[] = {
      {0.0, 1000.0}, {0.0, 5000.0}, {0.0, -800.0}, {0.0, 1e-3}, {1e-3, 1000.0}, {1e-3, 25000.0}, {1e-3, 0.5},
  };
  for (const auto& c : cases) {
    CTOFCalibImp imp = calibrated(Tof(500.0, 1.6e7, c.c2));
    // Mass 0 lies at c0 whatever c2 is, because the other terms vanish with the mass.
    EXPECT_DOUBLE_EQ(500.0, imp.MassToRaw(0.0));
    const double raw = imp.MassToRaw(c.mass);
    EXPECT_NEAR(c.mass, imp.RawToMass(raw), std::fabs(c.mass) * 1e-12) << c.c2 << " " << c.mass;
    std::vector<double> raws;
    std::vector<double> masses;
    // The vector forms must agree with the scalar ones and report success as their return value.
    EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{c.mass}, raws));
    EXPECT_EQ(1, imp.RawToMass(raws, masses));
    EXPECT_NEAR(c.mass, masses[0], std::fabs(c.mass) * 1e-12);
    EXPECT_EQ(1, imp.GetCalibrationError());
  }
  CTOFCalibImp imp = calibrated(Tof());
  // Negative masses continue the curve below c0, so raw times under 500 give negative masses
  // instead of an error.
  EXPECT_LT(imp.MassToRaw(-10.0), 500.0);
  EXPECT_EQ(0.0, imp.RawToMass(500.0));
  EXPECT_LT(imp.RawToMass(400.0), 0.0);
}

TEST(TofCalibrator, UndefinedConstantsAndArguments)
{
  // With c1 = 0 the term 1e12 / c1 has no value. The scalar forms then give 0 and record 103,
  // whereas the vector form refuses the call with 100 and the recorded code still reads 103.
  CTOFCalibImp flat = calibrated(Tof(0.0, 0.0));
  std::vector<double> out;
  EXPECT_EQ(0.0, flat.RawToMass(900.0));
  EXPECT_EQ(103, flat.GetCalibrationError());
  EXPECT_EQ(0.0, flat.MassToRaw(900.0));
  EXPECT_EQ(100, flat.RawToMass(std::vector<double>{900.0}, out));
  EXPECT_EQ(103, flat.GetCalibrationError());

  // c2 < 0 far above c0: the discriminant 1e12 / c1 - 4 |c2| (x - c0) is negative.
  CTOFCalibImp negative = calibrated(Tof(0.0, 1e6, -1.0));
  // Here 1e12 / c1 is 1e6 and 4 |c2| (x - c0) is 4e6, which leaves a discriminant of -3e6.
  EXPECT_EQ(0.0, negative.RawToMass(1e6));
  EXPECT_EQ(103, negative.GetCalibrationError());
  // Resets the record, so that the 103 expected below must come from the vector call.
  negative.SetCalibrationError(1);
  // One undefined point does not fail the call: raw 100 has the discriminant 1e6 - 400 and
  // converts, raw 1e6 gets 0 and only the recorded code tells of it.
  EXPECT_EQ(1, negative.RawToMass(std::vector<double>{100.0, 1e6}, out));
  EXPECT_EQ(0.0, out[1]);
  EXPECT_GT(out[0], 0.0);
  EXPECT_EQ(103, negative.GetCalibrationError());
  // A discriminant of exactly 0 (x - c0 = 1e6 / 4): the scalar form fails, the vector form not.
  negative.SetCalibrationError(1);
  EXPECT_EQ(0.0, negative.RawToMass(250000.0));
  EXPECT_EQ(103, negative.GetCalibrationError());
  negative.SetCalibrationError(1);
  EXPECT_EQ(1, negative.RawToMass(std::vector<double>{250000.0}, out));
  EXPECT_EQ(1, negative.GetCalibrationError());
}

TEST(TofCalibrator, BeforeConstantsOnlyTheVectorIndexToRawComputes)
{
  CTOFCalibImp imp;
  std::vector<double> out;
  std::vector<int32_t> indices;
  EXPECT_EQ(0.0, imp.RawToMass(1.0));
  EXPECT_EQ(100, imp.GetCalibrationError());
  EXPECT_EQ(100, imp.MassToRaw(std::vector<double>{1.0}, out));
  EXPECT_EQ(0.0, imp.DIndexToRaw(3.0));
  EXPECT_EQ(100, imp.RawToDIndex(std::vector<double>{1.0}, out));
  EXPECT_EQ(100, imp.RawToIndex(std::vector<double>{1.0}, indices));
  // This form does not check for constants: it returns 1 and computes with a delay and step that
  // yield 0 for both indices.
  EXPECT_EQ(1, imp.IndexToRaw(std::vector<int32_t>{1, 2}, out));
  EXPECT_EQ((std::vector<double>{0.0, 0.0}), out);
}

TEST(TofCalibrator, IndexRoundingAndOffset)
{
  CTOFCalibImp imp = calibrated(Tof(500.0, 1.6e7, 0.0, 100.0, 2.0));
  std::vector<int32_t> indices;
  // The position is -0.7, yet the result is 0 and not -1: adding a half gives -0.2, which is cut
  // towards zero.
  EXPECT_EQ(0, imp.RawToIndex(100.0 - 0.7 * 2.0));
  imp.SetIndexOffset(int32_t(1));
  EXPECT_EQ(0, imp.RawToIndex(100.0 + 0.2 * 2.0));
  // With offset 1 the position is 0.2 - 1 = -0.8. The scalar form gives 0 for it and the vector
  // form -1, so the two are not interchangeable below index 0.
  EXPECT_EQ(1, imp.RawToIndex(std::vector<double>{100.0 + 0.2 * 2.0}, indices));
  EXPECT_EQ(std::vector<int32_t>{-1}, indices);
  // The offset is added to the index before scaling: 100 + 2 * (3 + 1) = 108.
  EXPECT_DOUBLE_EQ(100.0 + 2.0 * 4.0, imp.IndexToRaw(3));
}

TEST(TofCalibrator, RawIndexOffsetMovesTheDelayOntoTheGrid)
{
  const struct {
    double raw;
    double delay;
  } cases[] = {{107.0, 106.0}, {108.0, 108.0}, {99.0, 98.0}, {100.0, 100.0}};
  // The new delay is the last grid point 100 + 2k not above the raw value. Raw 107 is 3.5 steps on
  // and gives 106; raw 99 is half a step before the start and gives 98, so the step count is
  // rounded down, not towards zero.
  for (const auto& c : cases) {
    CTOFCalibImp imp = calibrated(Tof(500.0, 1.6e7, 0.0, 100.0, 2.0));
    imp.SetIndexOffset(c.raw, 0.0);
    ZDAL::NTB::CTOFCalibrationConstants working;
    imp.GetCalibConstants(working);
    EXPECT_DOUBLE_EQ(c.delay, working.delay) << c.raw;
  }
}

TEST(TofCalibrator, MainConstantsModeOutOfRange)
{
  CCalibrator c(Tof());
  // A rejected mode changes nothing: c0, c1 and the mode -1 from construction stay in force, and
  // just the code 104 is recorded.
  c.SetMainCalibConstants(1.0, 2e7, 0.0, 3);
  EXPECT_EQ(104, c.GetCalibrationError());
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;
  int mode = 0;
  c.GetMainCalibConstants(c0, c1, c2, mode);
  EXPECT_EQ(500.0, c0);
  EXPECT_EQ(1.6e7, c1);
  EXPECT_EQ(-1, mode);

  CCalibrator d(Tof());
  d.SetMainCalibConstants(1.0, 2e7, 0.0, 2);
  EXPECT_EQ(1, d.GetCalibrationError());
  d.GetMainCalibConstants(c0, c1, c2, mode);
  EXPECT_EQ(2e7, c1);
  EXPECT_EQ(2, mode);
}

TEST(TofCalibrator, HighPrecisionCorrection)
{
  CCalibrator c(Tof());
  EXPECT_FALSE(c.HPC_IsSet());
  c.SetHPCData(CHPCData({0.0, 1e-5}, 0.0, 0.0, 500.0, 4000.0, true));
  EXPECT_TRUE(c.HPC_IsSet());
  EXPECT_TRUE(c.GetHPCUse());
  // The coefficients form a polynomial in the mass, whose value is added: 0 + 1e-5 * 2000 = 0.02.
  EXPECT_NEAR(2000.02, c.PreciseMassToMass(2000.0), 1e-9);
  EXPECT_NEAR(2000.0, c.MassToPreciseMass(2000.02), 2000.0 * 1e-9);
  EXPECT_EQ((std::vector<double>{0.0, 1e-5}), c.GetHPCDataRef()->vCoeff);
  // The raw axis sees the corrected mass; the way back removes the correction.
  const double raw = c.MassToRaw(2000.0);
  EXPECT_NEAR(2000.0, c.RawToMass(raw), 2000.0 * 1e-9);
  c.SetHPCUse(false);
  // The raw value was computed with the correction on, so without it the same raw value shows the
  // shifted mass.
  EXPECT_NEAR(2000.02, c.RawToMass(raw), 2000.0 * 1e-9);

  // Without coefficients there is nothing to apply, so the requested use is dropped.
  CHPCData empty({}, 0.0, 0.0, 500.0, 4000.0, true);
  EXPECT_EQ(0u, empty.Order);
  EXPECT_FALSE(empty.bUse);
  CHPCData reversed({1.0}, 0.0, 0.0, 4000.0, 500.0, false);
  // SetUse refuses a range whose lower mass exceeds the upper one. Check objects to such a range
  // only while bUse is set, hence the direct write to the field below; a range of a single mass
  // passes.
  reversed.SetUse(true);
  EXPECT_FALSE(reversed.bUse);
  EXPECT_EQ(1, reversed.Check());
  reversed.bUse = true;
  EXPECT_EQ(109, reversed.Check());
  CHPCData point({1.0}, 0.0, 0.0, 700.0, 700.0, true);
  EXPECT_EQ(1, point.Check());
}

TEST(TofCalibrator, ExceptionTexts)
{
  const struct {
    int code;
    std::string text;
  } cases[] = {{1102, "Calibrator read: string incomplete"}, {1100, "General Serialize Exception"},
               {5, "Default NTB Exception"}, {0, "Default NTB Exception"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, ZDAL::NTB::CNTBSerializeException(c.code).what());
}

// A c2 for which the last of the indices 0..199 (raw 20099.5) has a negative discriminant and
// all others a positive one: 1e12 / c1 - 4 |c2| (x - c0) changes sign between them.
const double kLastIndexUndefinedC2 = -0.797224;

// Through the facade, as the spectrum readers convert: the undefined point gives 0 and records
// 103, while the range is converted (1), so that a reader drops that point alone.
TEST(TofCalibrator, AnUndefinedPointOfARangeCostsOnlyItself)
{
  CCalibrator calibrator(Tof(500.0, 1.6e7, kLastIndexUndefinedC2));
  ASSERT_EQ(1, calibrator.GetCalibrationError());
  std::vector<double> masses;
  EXPECT_EQ(1, calibrator.IndexToMass(0, 199, masses));
  ASSERT_EQ(200u, masses.size());
  // At index 199 the discriminant is 62500 - 4 * 0.797224 * 19599.5, about -0.77; at index 198 it
  // is still about 0.83.
  EXPECT_EQ(0.0, masses[199]);
  for (int i = 0; i < 199; ++i) {
    // A new calibrator for each point keeps the scalar reference free of the code recorded by the
    // range call.
    CCalibrator point(Tof(500.0, 1.6e7, kLastIndexUndefinedC2));
    EXPECT_NEAR(point.RawToMass(20000.0 + 0.5 * i), masses[i], masses[i] * 1e-12) << i;
    if (i > 0) EXPECT_GT(masses[i], masses[i - 1]) << i;
  }
  EXPECT_EQ(103, calibrator.GetCalibrationError());

  CCalibrator raws(Tof(500.0, 1.6e7, kLastIndexUndefinedC2));
  // The undefined point comes first here, which shows that conversion goes on after it.
  EXPECT_EQ(1, raws.RawToMass(std::vector<double>{20099.5, 20000.0}, masses));
  EXPECT_EQ(0.0, masses[0]);
  EXPECT_GT(masses[1], 0.0);
}
