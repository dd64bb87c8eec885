/*
 * Checks the conversions between mass, frequency and index in CICRCalibImp for the calibration
 * modes 0 to 6, and how failures are reported. The helpers fill a set of constants and load it
 * into a new object, so error codes do not carry over between objects. Scalar conversions return
 * the value and leave their code in GetCalibrationError, while the vector forms return a code and
 * fill an output vector. The last test copies calibration constants between two CCalibrator
 * objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ntb/calibrator.h"
#include "ntb/icr_calib_imp.h"

using ZDAL::NTB::CCalibrator;
using ZDAL::NTB::CICRCalibImp;
using ZDAL::NTB::CICRCalibrationConstants;

namespace {

// A, B and C of the relations below are m_ml3, m_ml2 and m_ml1. The index axis has N = 1000 points
// from L + W = 510000 at index 0 down to L = 10000 at index 999, in steps of W / (N - 1).
CICRCalibrationConstants icr(int mode, double a = 2.0e5, double b = -3.0, double c = 1.0e8, bool tilt = true)
{
  CICRCalibrationConstants constants;
  constants.m_calibMode = mode;
  constants.m_ml3 = a;
  constants.m_ml2 = b;
  constants.m_ml1 = c;
  constants.m_tilt = tilt;
  constants.m_si = 1000;
  constants.m_frLow = 1.0e4;
  constants.m_swH = 5.0e5;
  return constants;
}

CICRCalibImp calibrated(const CICRCalibrationConstants& constants)
{
  CICRCalibImp imp;
  imp.SetCalibConstants(constants);
  return imp;
}

}  // namespace

// Frequencies of m = 800 with A = 2e5, B = -3, C = 1e8, N = 1000, recomputed with numpy: modes
// 0 and 4 C / m - B; 1 and 5 B + C / m + A / m^2 (numpy.roots([B - f, C, A]) gives 800 and
// -1.999995e-3); 2 N (m - A) / B; 3 and 6 the larger root of numpy.roots([m - B, -C, -A]).
TEST(IcrCalibrator, MassRelationsOfEveryMode)
{
  const struct {
    int mode;
    double frequency;
  } cases[] = {
      {0, 125003.0},  {1, 124997.3125}, {2, 66400000.0}, {3, 124533.00324532998},
      {4, 125003.0},  {5, 124997.3125}, {6, 124533.00324532998},
  };
  // The vector results of the forward conversion feed the inverse, so both forms are tied to the
  // same 800. Mode 2, for example, returns 2e5 + 6.64e7 * -3 / 1000 = 800.
  for (const auto& c : cases) {
    CICRCalibImp imp = calibrated(icr(c.mode));
    EXPECT_NEAR(c.frequency, imp.MassToRaw(800.0), c.frequency * 1e-13) << c.mode;
    EXPECT_NEAR(800.0, imp.RawToMass(c.frequency), 800.0 * 1e-11) << c.mode;
    std::vector<double> raws;
    std::vector<double> masses;
    EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{800.0}, raws));
    EXPECT_NEAR(c.frequency, raws[0], c.frequency * 1e-13) << c.mode;
    EXPECT_EQ(1, imp.RawToMass(raws, masses));
    EXPECT_NEAR(800.0, masses[0], 800.0 * 1e-11) << c.mode;
    EXPECT_EQ(1, imp.GetCalibrationError());
  }
  // Without the tilt flag modes 1 and 5 give the other root.
  CICRCalibImp other = calibrated(icr(1, 2.0e5, -3.0, 1.0e8, false));
  EXPECT_NEAR(-1.999995e-3, other.RawToMass(124997.3125), 1e-9);
}

TEST(IcrCalibrator, SimpleRelations)
{
  CICRCalibImp mode0 = calibrated(icr(0, 0.0, 0.0, 1.0e8));
  EXPECT_DOUBLE_EQ(1.0e8 / 2.5e5, mode0.RawToMass(2.5e5));
  EXPECT_DOUBLE_EQ(2.5e5, mode0.MassToRaw(mode0.RawToMass(2.5e5)));
  CICRCalibImp mode1 = calibrated(icr(1, 0.0, 40.0, 1.0e8));
  EXPECT_DOUBLE_EQ(1.0e8 / (40.0 + 2.5e5), mode1.RawToMass(2.5e5));
  EXPECT_DOUBLE_EQ(40.0 + 1.0e8 / 400.0, mode1.MassToRaw(400.0));
}

TEST(IcrCalibrator, FailuresAndUnknownModes)
{
  CICRCalibImp fresh;
  EXPECT_EQ(-1.0, fresh.MassToRaw(100.0));
  EXPECT_EQ(-1.0, fresh.DIndexToRaw(3.0));
  std::vector<double> out;
  // Without constants the vector form returns code 100 and still fills the output, with -1 in
  // place of the value.
  EXPECT_EQ(100, fresh.RawToMass(std::vector<double>{1.0}, out));
  EXPECT_EQ(std::vector<double>{-1.0}, out);

  CICRCalibImp imp = calibrated(icr(0, 0.0, 0.0, 1.0e8));
  EXPECT_EQ(0.0, imp.MassToRaw(-5.0));
  EXPECT_EQ(106, imp.GetCalibrationError());
  // The scalar form refuses a negative mass with 0 and code 106, but the vector form applies the
  // relation to it: 1e8 / -5 = -2e7.
  EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{-5.0}, out));
  EXPECT_DOUBLE_EQ(-2.0e7, out[0]);

  CICRCalibImp mode3 = calibrated(icr(3, -1.0e6, 0.0, 1.0));
  EXPECT_EQ(0.0, mode3.RawToMass(10.0));  // C f + 2A < 0
  EXPECT_EQ(106, mode3.GetCalibrationError());

  // Modes outside 0..6, below as above, record 104 and convert by the mode-0 relation.
  for (const int mode : {7, -1}) {
    CICRCalibImp unknown = calibrated(icr(mode, 0.0, 0.0, 1.0e8));
    EXPECT_DOUBLE_EQ(400.0, unknown.RawToMass(2.5e5)) << mode;
    EXPECT_EQ(104, unknown.GetCalibrationError());
    EXPECT_DOUBLE_EQ(2.5e5, unknown.MassToRaw(400.0));
    EXPECT_EQ(0.0, unknown.RawToDIndex(2.5e5));
  }
  CICRCalibImp main = calibrated(icr(0));
  // A bad mode is recorded as soon as it is set, with no conversion needed.
  main.SetMainCalibConstants(1.0, 2.0, 3.0, -1);
  EXPECT_EQ(104, main.GetCalibrationError());
}

TEST(IcrCalibrator, IndexAxis)
{
  for (const int mode : {0, 1, 3, 4, 5, 6}) {
    CICRCalibImp imp = calibrated(icr(mode));
    EXPECT_DOUBLE_EQ(1.0e4 + 5.0e5, imp.DIndexToRaw(0.0)) << mode;
    // The index is held at N - 2 = 998 at most, so 999 gives the same frequency.
    EXPECT_DOUBLE_EQ(imp.DIndexToRaw(998.0), imp.DIndexToRaw(999.0)) << mode;
    // A frequency 0.3 steps above the top has fractional index -0.3 and must still give index 0.
    EXPECT_EQ(0, imp.RawToIndex(imp.DIndexToRaw(0.0) + 5.0e5 / 999.0 * 0.3)) << mode;
  }
  for (const int mode : {0, 1, 3}) {
    CICRCalibImp imp = calibrated(icr(mode));
    EXPECT_NEAR(0.0, imp.RawToDIndex(1.0e4 + 5.0e5), 1e-9) << mode;
    // One step below L the fractional index would be 1000; it is limited to 999.
    EXPECT_DOUBLE_EQ(999.0, imp.RawToDIndex(1.0e4 - 5.0e5 / 999.0));
    // Fractional index N - 0.2 = 999.8 lies at L - 0.8 W / (N - 1): the last index.
    EXPECT_EQ(999, imp.RawToIndex(1.0e4 - 0.8 * 5.0e5 / 999.0));
  }
  CICRCalibImp shifted = calibrated(icr(0));
  shifted.SetIndexOffset(int32_t(10));
  // Frequency 0 lies far below L, so the index stops at the last one, 999, and the offset of 10
  // brings it to 989.
  EXPECT_EQ(989, shifted.RawToIndex(0.0));
  CICRCalibImp raw = calibrated(icr(2));
  // In mode 2 the raw value is the index itself, which is why the loops above leave that mode out.
  EXPECT_DOUBLE_EQ(3.0, raw.DIndexToRaw(3.0));
  std::vector<double> values;
  EXPECT_EQ(1, raw.DIndexToRaw(std::vector<double>{3.5}, values));
  EXPECT_EQ(std::vector<double>{3.5}, values);
  std::vector<int32_t> indices;
  CICRCalibImp imp = calibrated(icr(0));
  EXPECT_EQ(1, imp.RawToIndex(std::vector<double>{imp.DIndexToRaw(4.7)}, indices));
  // The fraction is cut off, not rounded: 4.7 gives 4.
  EXPECT_EQ(std::vector<int32_t>{4}, indices);
}

TEST(IcrCalibrator, CalConstantsAndWindow)
{
  // Preset to 7 so that the zeros below show that a refused call clears both outputs.
  double low = 7.0, high = 7.0;
  CICRCalibImp mode3 = calibrated(icr(3));
  EXPECT_EQ(105, mode3.GetDeCALConstantRange(low, high));
  EXPECT_EQ(0.0, low);
  EXPECT_EQ(0.0, high);
  EXPECT_EQ(1, mode3.GetDistCALConstantRange(low, high));
  EXPECT_DOUBLE_EQ(1.0e8 * 0.9998, low);
  CICRCalibImp mode0 = calibrated(icr(0, 0.0, 1000.0));
  EXPECT_EQ(1, mode0.GetDeCALConstantRange(low, high));
  EXPECT_EQ(950.0, low);
  EXPECT_EQ(1050.0, high);
  // 12 lies outside the range 950 to 1050 just reported, yet it is accepted: the setter does not
  // enforce that range.
  EXPECT_EQ(1, mode0.Set_DeCALConstant(12.0));
  double value = 0.0;
  EXPECT_EQ(1, mode0.Get_DeCALConstant(value));
  EXPECT_EQ(12.0, value);
  CICRCalibImp mode2 = calibrated(icr(2));
  EXPECT_EQ(105, mode2.Set_DistCALConstant(1.0));

  CICRCalibrationConstants window = icr(0);
  window.m_acqMode = 1;
  window.m_swH = 100.0;
  window.m_si = 100;
  CICRCalibImp imp = calibrated(window);
  // Unlike the integer overload used above, this call changes the stored constants: m_si and m_swH
  // both go from 100 to 51.
  imp.SetIndexOffset(50.0, 10.0);
  CICRCalibrationConstants result;
  imp.GetCalibConstants(result);
  EXPECT_EQ(51, result.m_si);
  EXPECT_EQ(51.0, result.m_swH);
}

TEST(IcrCalibrator, AdaptKeepsOwnFrequencyAxis)
{
  CCalibrator reference(icr(1, 5.0, 6.0, 7.0));
  CICRCalibrationConstants own = icr(0);
  own.m_si = 64;
  CCalibrator self(own);
  EXPECT_EQ(3, self.GetID());
  // Mode and mass constants come from the reference, while m_si stays at 64 instead of the
  // reference's 1000.
  EXPECT_EQ(1, self.AdaptToReference(reference, 0));
  CICRCalibrationConstants result;
  self.GetCalibConstants(result);
  EXPECT_EQ(1, result.m_calibMode);
  EXPECT_EQ(7.0, result.m_ml1);
  EXPECT_EQ(64, result.m_si);
}
