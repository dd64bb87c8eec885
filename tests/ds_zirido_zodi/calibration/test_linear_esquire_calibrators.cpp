/*
 * Checks the linear and the quadratic raw-to-mass calibrators, both directly and through the
 * CCalibrator facade. Small helpers build the constants and hand back a configured calibrator, so
 * a test starts with the status that setting the constants left behind. Conversions are tried in
 * scalar and vector form, because the two differ in linearity tests and in how errors are
 * reported. Status 1 stands for success. Failing calls are judged by both the returned value and
 * the stored error code, so the order of the calls within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ntb/calibrator.h"
#include "ntb/esquire_calib_imp.h"
#include "ntb/linear_calib_imp.h"

using ZDAL::NTB::CCalibrator;
using ZDAL::NTB::CEsquireCalibImp;
using ZDAL::NTB::CEsquireCalibrationConstants;
using ZDAL::NTB::CLinearCalibImp;
using ZDAL::NTB::CLinearCalibrationConstants;

namespace {

// Bad constants are not caught here: with c1 = 0 the returned object carries error 109, which
// FailuresAndOffsets reads before any conversion replaces it.
CLinearCalibImp linear(double c0, double c1)
{
  CLinearCalibrationConstants constants;
  constants.c0 = c0;
  constants.c1 = c1;
  CLinearCalibImp imp;
  imp.SetCalibConstants(constants);
  return imp;
}

// The default axis gives index = 2 * raw - 10 before any index offset, so index 0 lies at raw 5.
// The expected numbers in IndexAxis and AdaptKeepsOwnIndexAxis depend on these defaults.
CEsquireCalibrationConstants esquireConstants(double c0, double c1, double c2, double shift = 10.0,
                                              double perRaw = 2.0)
{
  CEsquireCalibrationConstants constants;
  constants.c0 = c0;
  constants.c1 = c1;
  constants.c2 = c2;
  constants.m_indexShift = shift;
  constants.m_indexPerRaw = perRaw;
  return constants;
}

CEsquireCalibImp esquire(double c0, double c1, double c2)
{
  CEsquireCalibImp imp;
  imp.SetCalibConstants(esquireConstants(c0, c1, c2));
  return imp;
}

}  // namespace

TEST(LinearCalibrator, Conversions)
{
  CLinearCalibImp imp = linear(10.0, 2.0);
  EXPECT_EQ(1, imp.GetCalibrationError());
  EXPECT_DOUBLE_EQ(20.0, imp.RawToMass(5.0));
  EXPECT_DOUBLE_EQ(5.0, imp.MassToRaw(20.0));
  // A tie rounds up: 4.5 gives 5, where rounding half to even would give 4.
  EXPECT_EQ(5, imp.RawToIndex(4.5));
  std::vector<double> masses;
  EXPECT_EQ(1, imp.RawToMass(std::vector<double>{0.0, 5.0, -1.0}, masses));
  EXPECT_EQ((std::vector<double>{10.0, 20.0, 8.0}), masses);
  // The integer overload shifts the index axis: raw = index + 3. Masses are unaffected, since they
  // are computed from raw values.
  imp.SetIndexOffset(int32_t(3));
  EXPECT_DOUBLE_EQ(7.5, imp.DIndexToRaw(4.5));
  EXPECT_DOUBLE_EQ(1.5, imp.RawToDIndex(4.5));
  EXPECT_EQ(2, imp.RawToIndex(4.5));
  std::vector<double> raws;
  EXPECT_EQ(1, imp.IndexToRaw(std::vector<int32_t>{0, 2}, raws));
  EXPECT_EQ((std::vector<double>{3.0, 5.0}), raws);
}

TEST(LinearCalibrator, FailuresAndOffsets)
{
  CLinearCalibImp fresh;
  EXPECT_EQ(0.0, fresh.RawToMass(5.0));
  EXPECT_EQ(100, fresh.GetCalibrationError());
  std::vector<double> out;
  EXPECT_EQ(100, fresh.RawToMass(std::vector<double>{1.0}, out));

  CLinearCalibImp flat = linear(10.0, 0.0);
  // Setting a zero slope yields 109, and the scalar conversion then replaces it with 103. The
  // vector form returns 100 but leaves the stored 103 alone, so its return value and
  // GetCalibrationError differ.
  EXPECT_EQ(109, flat.GetCalibrationError());
  EXPECT_EQ(0.0, flat.RawToMass(5.0));
  EXPECT_EQ(103, flat.GetCalibrationError());
  EXPECT_EQ(100, flat.RawToMass(std::vector<double>{1.0}, out));
  EXPECT_EQ(103, flat.GetCalibrationError());
  // A negative slope still converts forward, 10 - 2 * 10 = -10. The inverse is refused with 0 and
  // error 103, although the division would give (20 - 10) / -2 = -5.
  CLinearCalibImp falling = linear(10.0, -2.0);
  EXPECT_EQ(-10.0, falling.RawToMass(10.0));
  EXPECT_EQ(0.0, falling.MassToRaw(20.0));
  EXPECT_EQ(103, falling.GetCalibrationError());

  const struct {
    double raw;
    double c0;
  } offsets[] = {{-3.7, 0.0}, {7.9, 7.0}, {0.2, 0.0}, {12.0, 12.0}};
  // The overload taking two doubles changes the c0 that is read back, 10 before the call. The
  // first argument loses its fraction, 7.9 becoming 7, and a negative one becomes 0, as -3.7
  // shows; the 99.0 leaves no trace in c0.
  for (const auto& c : offsets) {
    CLinearCalibImp imp = linear(10.0, 2.0);
    imp.SetIndexOffset(c.raw, 99.0);
    double c0, c1, c2;
    int mode;
    imp.GetMainCalibConstants(c0, c1, c2, mode);
    EXPECT_EQ(c.c0, c0) << c.raw;
  }
}

TEST(LinearCalibrator, MainConstantsAcceptAnyMode)
{
  CLinearCalibImp imp = linear(10.0, 2.0);
  // The c2 of 5 is dropped and reads back as 0, while the unusual mode 77 is kept. The zero slope
  // is stored despite error 109, and a later valid set brings the status back to 1.
  imp.SetMainCalibConstants(1.0, 0.0, 5.0, 77);
  EXPECT_EQ(109, imp.GetCalibrationError());
  double c0, c1, c2;
  int mode;
  imp.GetMainCalibConstants(c0, c1, c2, mode);
  EXPECT_EQ(1.0, c0);
  EXPECT_EQ(0.0, c1);
  EXPECT_EQ(0.0, c2);
  EXPECT_EQ(77, mode);
  imp.SetMainCalibConstants(1.0, 3.0, 0.0, 0);
  EXPECT_EQ(1, imp.GetCalibrationError());
}

TEST(LinearCalibrator, FacadeCreatesAndAdapts)
{
  CLinearCalibrationConstants constants;
  constants.c0 = 4.0;
  constants.c1 = 0.5;
  CCalibrator reference(constants);
  EXPECT_EQ(4, reference.GetID());
  EXPECT_DOUBLE_EQ(5.0, reference.RawToMass(2.0));
  CLinearCalibrationConstants other;
  other.c0 = 1.0;
  other.c1 = 1.0;
  CCalibrator own(other);
  // Adapting takes over the reference's constants: 4 + 0.5 * 2 = 5, where the calibrator's own
  // would have given 1 + 2 = 3.
  EXPECT_EQ(1, own.AdaptToReference(reference, 0));
  EXPECT_DOUBLE_EQ(5.0, own.RawToMass(2.0));
}

// Forward masses: c0 + x (c1 + x c2). Inverse roots, as numpy.roots([c2, c1, c0 - m]) gives
// them: (5, 0.5, 1e-4) at m = 56 has the roots -5100 and 100 (the positive one is chosen), at
// m = 1880 the roots -7500 and 2500; (0, 1, -1e-3) at m = 100 has 112.70166538 and
// 887.29833462, and the root q / c2 = 887.29833462 is not negative, so it is kept.
TEST(EsquireCalibrator, QuadraticAgainstRoots)
{
  const struct {
    double c0, c1, c2, raw, mass;
  } cases[] = {
      {5.0, 0.5, 1e-4, 0.0, 5.0},
      {5.0, 0.5, 1e-4, 100.0, 56.0},
      {5.0, 0.5, 1e-4, 2500.0, 1880.0},
      {0.0, 1.0, -1e-3, 887.29833462, 100.0},
      {3.0, 1.0, 0.0, 97.0, 100.0},
  };
  for (const auto& c : cases) {
    CEsquireCalibImp imp = esquire(c.c0, c.c1, c.c2);
    // The absolute term leaves room for rounding at raw 0, where the relative part vanishes.
    const double tolerance = 1e-8 * std::fabs(c.raw) + 1e-12;
    // The falling parabola skips the scalar forward check; its forward direction is covered by the
    // vector round trip below.
    if (c.c2 >= 0.0) {
      EXPECT_NEAR(c.mass, imp.RawToMass(c.raw), 1e-9 * c.mass);
    }
    EXPECT_NEAR(c.raw, imp.MassToRaw(c.mass), tolerance) << c.c2 << " " << c.mass;
    std::vector<double> raws;
    EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{c.mass}, raws));
    EXPECT_NEAR(c.raw, raws[0], tolerance) << c.c2 << " " << c.mass;
    std::vector<double> masses;
    EXPECT_EQ(1, imp.RawToMass(raws, masses));
    EXPECT_NEAR(c.mass, masses[0], 1e-9 * c.mass);
  }
}

// The scalar form takes the relation as linear once c1 * 1e-6 exceeds |c2|; the vector form
// only when c2 is 0. With (3, 1, 1e-7) and m = 100 the quadratic root is 96.99905911825.
TEST(EsquireCalibrator, LinearTestsDifferBetweenScalarAndVector)
{
  // Here 1 * 1e-6 exceeds 1e-7, so the scalar form computes (100 - 3) / 1 = 97. The neglected
  // term, about 1e-7 * 97^2 = 9.4e-4, is far above the 1e-9 tolerance, so the two paths cannot be
  // confused.
  CEsquireCalibImp imp = esquire(3.0, 1.0, 1e-7);
  EXPECT_DOUBLE_EQ(97.0, imp.MassToRaw(100.0));
  std::vector<double> raws;
  EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{100.0}, raws));
  EXPECT_NEAR(96.99905911825, raws[0], 1e-9);
}

TEST(EsquireCalibrator, Failures)
{
  CEsquireCalibImp fresh;
  EXPECT_EQ(0.0, fresh.MassToRaw(10.0));
  EXPECT_EQ(100, fresh.GetCalibrationError());
  EXPECT_EQ(0.0, fresh.RawToDIndex(10.0));
  EXPECT_EQ(0, fresh.RawToIndex(10.0));

  CEsquireCalibImp flat = esquire(1.0, 0.0, 0.0);
  // The forward failure value is -1 here, unlike the 0 of the linear calibrator; the inverse below
  // fails with 0.
  EXPECT_EQ(-1.0, flat.RawToMass(5.0));
  EXPECT_EQ(103, flat.GetCalibrationError());
  std::vector<double> out;
  EXPECT_EQ(103, flat.RawToMass(std::vector<double>{1.0}, out));
  EXPECT_EQ(103, flat.MassToRaw(std::vector<double>{1.0}, out));
  EXPECT_EQ(0.0, flat.MassToRaw(5.0));
  EXPECT_EQ(103, flat.GetCalibrationError());

  // A mass beyond the parabola's top: the discriminant counts as 0, the vertex is returned.
  CEsquireCalibImp capped = esquire(0.0, 1.0, -1e-3);
  // The discriminant would be 1 - 4 * 0.001 * 1000 = -3. The vertex lies at raw 1 / (2 * 0.001) =
  // 500, where the mass is just 250, yet the status stays 1, so a caller gets no sign that the
  // mass was out of reach.
  EXPECT_NEAR(500.0, capped.MassToRaw(1000.0), 1e-9);
  EXPECT_EQ(1, capped.GetCalibrationError());

  CEsquireCalibImp imp = esquire(0.0, 1.0, 0.0);
  // Mode 3 is refused with 104 and the earlier constants survive: c1 still reads 1, not 2. The
  // linear calibrator accepts any mode.
  imp.SetMainCalibConstants(1.0, 2.0, 3.0, 3);
  EXPECT_EQ(104, imp.GetCalibrationError());
  double c0, c1, c2;
  int mode;
  imp.GetMainCalibConstants(c0, c1, c2, mode);
  EXPECT_EQ(1.0, c1);
}

TEST(EsquireCalibrator, IndexAxis)
{
  CEsquireCalibImp imp = esquire(0.0, 1.0, 0.0);  // S = 10, K = 2
  // With the offset, index = K * raw - S - offset, so raw 10 gives 20 - 10 - 1 = 9.
  imp.SetIndexOffset(int32_t(1));
  EXPECT_DOUBLE_EQ(9.0, imp.RawToDIndex(10.0));
  EXPECT_DOUBLE_EQ(10.0, imp.DIndexToRaw(9.0));
  EXPECT_DOUBLE_EQ(6.0, imp.IndexToRaw(1));
  EXPECT_EQ(9, imp.RawToIndex(10.1));
  std::vector<int32_t> indices;
  // Raw 5.2 gives 10.4 - 11 = -0.6, which becomes -1; truncating toward zero would give 0.
  // Negative indices are passed through, not clamped.
  EXPECT_EQ(1, imp.RawToIndex(std::vector<double>{10.1, 5.2}, indices));
  EXPECT_EQ((std::vector<int32_t>{9, -1}), indices);
  std::vector<double> values;
  EXPECT_EQ(1, imp.DIndexToRaw(std::vector<double>{9.0}, values));
  EXPECT_DOUBLE_EQ(10.0, values[0]);
  EXPECT_EQ(1, imp.RawToDIndex(std::vector<double>{10.0}, values));
  EXPECT_DOUBLE_EQ(9.0, values[0]);

  // The raw value of index 0 (offset 0) lands at or just below x.
  const struct {
    double x;
    double shift;
  } cases[] = {{20.0, 40.0}, {20.3, 40.0}, {20.6, 41.0}, {3.0, 6.0}};
  // The new shift is x * K without its fraction: 20.6 * 2 = 41.2 becomes 41, which puts index 0 at
  // raw 20.5.
  for (const auto& c : cases) {
    CEsquireCalibImp aligned = esquire(0.0, 1.0, 0.0);
    aligned.SetIndexOffset(c.x, 0.0);
    EXPECT_DOUBLE_EQ(c.shift / 2.0, aligned.DIndexToRaw(0.0)) << c.x;
  }
}

TEST(EsquireCalibrator, AdaptKeepsOwnIndexAxis)
{
  CCalibrator reference(esquireConstants(1.0, 2.0, 0.0, 4.0, 8.0));
  CCalibrator own(esquireConstants(0.0, 1.0, 0.0, 10.0, 2.0));
  EXPECT_EQ(2, own.GetID());
  EXPECT_EQ(1, own.AdaptToReference(reference, 0));
  // The mass constants come from the reference, 1 + 2 * 10 = 21, but index 0 stays at the
  // calibrator's own 10 / 2 = 5 instead of the reference's 4 / 8 = 0.5.
  EXPECT_DOUBLE_EQ(21.0, own.RawToMass(10.0));
  EXPECT_DOUBLE_EQ(5.0, own.DIndexToRaw(0.0));
}

// The masses of an index range come from one pass; they must equal, bit for bit, the raw
// values of the indices converted to masses, whatever the constants, offset or HPC record.
TEST(EsquireCalibrator, IndexRangeMassesEqualRawsConvertedToMasses)
{
  struct Case {
    CEsquireCalibrationConstants constants;
    int32_t offset;
    bool hpc;
    int first, last;
    int status;
  };
  const Case cases[] = {
      {esquireConstants(100.0, 0.01, 0.0, 0.0, 1.0), 0, false, 0, 124999, 1},
      {esquireConstants(50.5, 0.0123456789, 3.3e-9, 17.25, 2.5), 0, false, 0, 40000, 1},
      {esquireConstants(3.0, 1.7, 1e-7, 5.5, 0.37), 12, false, 30, -20, 1},
      {esquireConstants(200.0, 0.05, 1e-8, 10.0, 2.0), -7, true, 0, 5000, 1},
      {esquireConstants(1.0, 0.0, 1e-3, 10.0, 2.0), 0, false, 0, 9, 109},  // filled with 0
  };
  for (const Case& c : cases) {
    CCalibrator calibrator(c.constants);
    calibrator.SetIndexOffset(c.offset);
    if (c.hpc) calibrator.SetHPCData(ZDAL::NTB::CHPCData({0.0, 1e-5}, 0.0, 0.0, 100.0, 4000.0, true));
    std::vector<int32_t> indices;
    // The third case passes its bounds in reverse, 30 to -20. The list is built ascending, so the
    // range form must also return its masses from the lowest index up.
    for (int i = std::min(c.first, c.last); i <= std::max(c.first, c.last); ++i) indices.push_back(i);
    // Copied after the offset and HPC record are set, so both calibrators start alike, and before
    // any conversion, so their error codes develop separately.
    CCalibrator general(calibrator);
    // The wrong size and the -2 filler show whether the output is resized and overwritten, also in
    // the failing case, which must yield ten zeros.
    std::vector<double> expected(3, -2.0), masses(3, -2.0);
    const int expectedStatus = general.IndexToMass(indices, expected);
    EXPECT_EQ(c.status, expectedStatus);
    EXPECT_EQ(expectedStatus, calibrator.IndexToMass(c.first, c.last, masses));
    EXPECT_EQ(general.GetCalibrationError(), calibrator.GetCalibrationError());
    ASSERT_EQ(expected.size(), masses.size());
    // Comparing bytes also tells 0.0 from -0.0, which == would not, and the assertion stops at the
    // first mismatch instead of reporting up to 125000.
    for (size_t j = 0; j < masses.size(); ++j)
      ASSERT_EQ(0, std::memcmp(&expected[j], &masses[j], sizeof(double))) << "index " << indices[j];
  }
}
