/*
 * Drives CCalibrator from outside: constants go in, conversions between raw values, indices and
 * masses come out, and the error code tells whether they hold. A code of 1 stands for success; a
 * conversion that cannot be made gives 0.0, and vector results are filled to their full length.
 * The calibrator picks its implementation by the type number of the constants it is given, so the
 * tests switch types, copy, save and degrade constants and then convert again. Most tests start
 * from Tof(), whose timing part rawOfIndex() repeats by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "calibration_test_support.h"
#include "ntb/calibrator.h"
#include "ntb/icr_calibration_constants.h"
#include "ntb/linear_calibration_constants.h"

using calibration_test::Tof;
using ZDAL::NTB::CCalibrationConstants;
using ZDAL::NTB::CCalibrator;
using ZDAL::NTB::CHPCData;
using ZDAL::NTB::CTOFCalibrationConstants;

namespace {

// Claims to be time-of-flight constants without being of that class, so that the
// time-of-flight implementation throws on it.
class ImpostorConstants : public CCalibrationConstants {
public:
  // The class holds no data, so a new object serves as a full copy.
  std::unique_ptr<CCalibrationConstants> Clone() const override { return std::make_unique<ImpostorConstants>(); }
  int GetType() const override { return 1; }
  bool IsEqual(const CCalibrationConstants&) const override { return false; }
};

// The raw value of index i under Tof().
double rawOfIndex(double i)
{
  // Offset and step must stay equal to the default timing of Tof(), or the index expectations
  // below shift. Index 800 lies at 20000 + 0.5 * 800 = 20400.
  return 20000.0 + 0.5 * i;
}

}  // namespace

// The fill is a full-length result, not an empty one: both ends of an index range count, so 0 to 3
// gives four zeros.
TEST(Calibrator, IdsWithoutImplementationGiveFillValues)
{
  for (const int id : {5, 0, 12}) {
    CCalibrator c(id);
    EXPECT_EQ(id, c.GetID());
    EXPECT_FALSE(c.IsInitialized());
    EXPECT_EQ(100, c.GetCalibrationError());
    EXPECT_EQ(0.0, c.RawToMass(21000.0));
    EXPECT_EQ(0.0, c.IndexToRaw(3));
    std::vector<double> masses;
    EXPECT_EQ(100, c.IndexToMass(0, 3, masses));
    EXPECT_EQ(std::vector<double>(4, 0.0), masses);
    // Storing a 1 must not make such a calibrator look usable; the code read back stays 100.
    c.SetCalibrationError(1);
    EXPECT_EQ(100, c.GetCalibrationError());
  }
}

// The index range belongs to the implementation, so it survives new constants of the same type but
// is lost with a change of type. Index 800 serves as the probe: it reads 500 while the limit holds
// and 800 once it is gone.
TEST(Calibrator, ConstantsOfAnotherTypeReplaceTheImplementationAndClearTheRange)
{
  CCalibrator c(Tof());
  ASSERT_EQ(1, c.GetCalibrationError());
  c.SetIndexRange(-1, 500);
  c.SetCalibConstants(Tof(400.0));  // same type: range kept
  EXPECT_EQ(500, c.RawToIndex(rawOfIndex(800)));

  // With c1 = 1 and the other fields at their defaults, the mass equals the raw value, which shows
  // that the linear formula has taken over.
  ZDAL::NTB::CLinearCalibrationConstants linear;
  linear.c1 = 1.0;
  c.SetCalibConstants(linear);
  EXPECT_EQ(4, c.GetID());
  EXPECT_EQ(1, c.GetCalibrationError());
  EXPECT_DOUBLE_EQ(7.0, c.RawToMass(7.0));

  // Going back to time-of-flight constants does not bring the old limit of 500 back.
  c.SetCalibConstants(Tof());
  EXPECT_EQ(1, c.GetID());
  EXPECT_EQ(1, c.GetCalibrationError());
  EXPECT_EQ(800, c.RawToIndex(rawOfIndex(800)));
}

TEST(Calibrator, IndexRangeClampsComputedIndices)
{
  const struct {
    int min;
    int max;
    double index;
    int expected;
    double expectedFractional;
  } cases[] = {
      {-1, 500, 800.0, 500, 500.0},  {-1, 500, 20.0, 20, 20.0}, {-1, 500, -30.5, -30, -30.5},
      {-1, -1, 800.0, 800, 800.0},   {100, -1, -30.5, 100, 100.0}, {100, -1, 800.0, 800, 800.0},
      {-1, 500, 499.75, 500, 499.75},
  };
  for (const auto& c : cases) {
    CCalibrator calibrator(Tof());
    calibrator.SetIndexRange(c.min, c.max);
    EXPECT_EQ(c.expected, calibrator.RawToIndex(rawOfIndex(c.index))) << c.min << " " << c.max << " " << c.index;
    EXPECT_DOUBLE_EQ(c.expectedFractional, calibrator.RawToDIndex(rawOfIndex(c.index)));
    std::vector<int32_t> indices;
    EXPECT_EQ(1, calibrator.RawToIndex(std::vector<double>{rawOfIndex(c.index)}, indices));
    EXPECT_EQ(std::vector<int32_t>{c.expected}, indices);
  }
}

// Raw to index needs just the timing part of the constants, so it works although the mass part
// failed the check with 109. The opposite direction, IndexToRaw(), does give the fill value.
TEST(Calibrator, FailedCheckStillConvertsRawToIndexOnly)
{
  CCalibrator c(Tof(2e7));  // |c0| > c1
  EXPECT_EQ(109, c.GetCalibrationError());
  EXPECT_EQ(40, c.RawToIndex(rawOfIndex(40)));
  EXPECT_EQ(0.0, c.IndexToRaw(40));
  std::vector<double> masses;
  EXPECT_EQ(109, c.IndexToMass(0, 2, masses));
  EXPECT_EQ(std::vector<double>(3, 0.0), masses);
}

// The limits come in reversed, 10 then 5, yet the result holds the six masses of indices 5 to 10
// with index 5 first.
TEST(Calibrator, IndexToMassOverARangeRunsUpwards)
{
  CCalibrator c(Tof());
  std::vector<double> masses;
  EXPECT_EQ(1, c.IndexToMass(10, 5, masses));
  ASSERT_EQ(6u, masses.size());
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(c.RawToMass(c.IndexToRaw(5 + i)), masses[i]);
  EXPECT_TRUE(c.CheckIndexRange(0, 100));
}

TEST(Calibrator, AdaptToReference)
{
  CCalibrator c(Tof());
  // A refused reference is told by the return value alone; the calibrator's own constants and
  // error code stay as they were.
  EXPECT_EQ(111, c.AdaptToReference(CCalibrator(4), 0));
  EXPECT_EQ(1, c.GetCalibrationError());

  // The timing values 100.0 and 2.0 differ from the defaults on purpose: if they were adopted
  // along with c0 and c1, the comparison below would fail.
  CCalibrator reference(Tof(300.0, 1.5e7, 0.0, 100.0, 2.0));
  CHPCData hpc({0.0, 1e-5}, 0.0, 0.0, 500.0, 4000.0, true);
  reference.SetHPCData(hpc);
  EXPECT_EQ(1, c.AdaptToReference(reference, 0));
  CTOFCalibrationConstants adopted;
  c.GetCalibConstants(adopted);
  EXPECT_EQ(Tof(300.0, 1.5e7), adopted);  // mass calibration of the reference, own timing
  EXPECT_TRUE(c.GetHPCUse());
}

// A mass is turned into a raw value with the saved constants and back into a mass with the current
// ones. SaveCalibConstants() therefore has to run before the constants change; with both sets
// equal, the mass comes back up to rounding.
TEST(Calibrator, RecalibrateMassMovesToTheSameRawPosition)
{
  CCalibrator c(Tof());
  c.SaveCalibConstants();
  double unchanged = 1234.5;
  EXPECT_EQ(1, c.RecalibrateMass(unchanged));
  EXPECT_NEAR(1234.5, unchanged, 1234.5 * 1e-12);

  // Taken before the constants change, as this is the position the recalibrated mass must still
  // have afterwards.
  const double raw = c.MassToRaw(1234.5);
  c.SetMainCalibConstants(520.0, 1.61e7, 0.0, 0);
  double mass = 1234.5;
  EXPECT_EQ(1, c.RecalibrateMass(mass));
  EXPECT_NEAR(raw, c.MassToRaw(mass), 1e-9);
  // Makes sure that the new constants really move the mass, so that the check above cannot pass
  // with a mass left as it was.
  EXPECT_GT(std::fabs(mass - 1234.5), 1.0);

  std::vector<double> masses = {1234.5, 2000.0};
  EXPECT_EQ(1, c.RecalibrateMasses(masses));
  EXPECT_DOUBLE_EQ(mass, masses[0]);
}

TEST(Calibrator, CopiesConvertAloneAndCompareEqual)
{
  auto source = std::make_unique<CCalibrator>(Tof(500.0, 1.6e7, 1e-3));
  source->SetIndexRange(10, 900);
  CCalibrator copy(*source);
  CCalibrator assigned(5);
  assigned = *source;
  EXPECT_TRUE(copy == *source);
  EXPECT_TRUE(assigned == *source);
  const double mass = source->RawToMass(rawOfIndex(300));
  // Destroying the source proves that the copy owns what it converts with. The copied range goes
  // along: index 2000 is limited to 900.
  source.reset();
  EXPECT_EQ(mass, copy.RawToMass(rawOfIndex(300)));
  EXPECT_EQ(900, copy.RawToIndex(rawOfIndex(2000)));
  // Changing one copy must leave the other alone, so the two now differ.
  copy.SetMainCalibConstants(501.0, 1.6e7, 1e-3);
  EXPECT_TRUE(copy != assigned);
  EXPECT_TRUE(CCalibrator(5) == CCalibrator(5));
}

// A width of 10 around index 2 would span -3 to 7. The window is moved up to 0 to 10 with its
// width kept, so the expected mass width is that between indices 10 and 0.
TEST(Calibrator, IndexWidthSlidesUpInsteadOfReachingBelowIndexZero)
{
  CCalibrator c(Tof());
  const double mass = c.RawToMass(c.DIndexToRaw(2.0));
  double width = 0.0;
  EXPECT_EQ(1, c.DIndexWidthToMassWidth(mass, 10.0, width));
  const double expected = c.RawToMass(c.DIndexToRaw(10.0)) - c.RawToMass(c.DIndexToRaw(0.0));
  EXPECT_NEAR(expected, width, expected * 1e-9);

  // Far from index zero nothing is moved: 4990 to 5010 gives 20. Mass is not linear in the index,
  // so a window centred in mass is slightly off centre in indices, hence the wide tolerance.
  double indexWidth = 0.0;
  const double centre = c.RawToMass(c.DIndexToRaw(5000.0));
  const double span = c.RawToMass(c.DIndexToRaw(5010.0)) - c.RawToMass(c.DIndexToRaw(4990.0));
  EXPECT_EQ(1, c.MassWidthToDIndexWidth(centre, span, indexWidth));
  EXPECT_NEAR(20.0, indexWidth, 0.01);
}

// The mass window is twice as wide as the masses of indices 100 to 300. The expected width is not
// cut to the 200 steps of the range but is (300 - 100 - 1) * 2 = 398.
TEST(Calibrator, MassWindowWiderThanTheIndexRange)
{
  CCalibrator c(Tof());
  c.SetIndexRange(100, 300);
  const double low = c.RawToMass(c.IndexToRaw(100));
  const double high = c.RawToMass(c.IndexToRaw(300));
  double indexWidth = 0.0;
  EXPECT_EQ(1, c.MassWidthToDIndexWidth(0.5 * (low + high), 2.0 * (high - low), indexWidth));
  EXPECT_NEAR((300 - 100 - 1) * 2.0, indexWidth, 1e-9);

  // Recalibrating a width without a change of constants keeps it.
  c.SaveCalibConstants();
  double width = 0.4;
  EXPECT_EQ(1, c.RecalibrateMassWidth(100.0, 140.0, width));
  EXPECT_NEAR(0.4, width, 1e-12);
}

// The exception must not leave SetCalibConstants(). It becomes code 101, distinct from the 100 of
// a calibrator without constants, and conversions then give the fill value.
TEST(Calibrator, AThrowingImplementationLeavesError101)
{
  CCalibrator c(1);
  EXPECT_EQ(100, c.GetCalibrationError());
  EXPECT_NO_THROW(c.SetCalibConstants(ImpostorConstants()));
  EXPECT_EQ(101, c.GetCalibrationError());
  EXPECT_EQ(0.0, c.IndexToRaw(1));
}

namespace {

// The defaults are chosen so that one argument at a time can break a conversion: a single point,
// or an ml2 that cancels the frequency.
ZDAL::NTB::CICRCalibrationConstants Icr(int32_t points, double ml2)
{
  ZDAL::NTB::CICRCalibrationConstants icr;
  icr.m_calibMode = 0;
  icr.m_ml1 = 1.0e8;
  icr.m_ml2 = ml2;
  icr.m_si = points;
  icr.m_swH = 1.0e5;
  return icr;
}

ZDAL::NTB::CLinearCalibrationConstants Linear(double c0, double c1)
{
  ZDAL::NTB::CLinearCalibrationConstants linear;
  linear.c0 = c0;
  linear.c1 = c1;
  return linear;
}

}  // namespace

// Constants that leave a conversion undefined at a point give the fill value there and an error
// code, never a value that is not a number: neither the point forms nor the vector forms
// report such a point as converted. A vector form returns what its implementation returns:
// the TOF and ICR calibrators convert the other points and return 1 (`convertsOthers`), so
// that the point alone is dropped.
TEST(Calibrator, DegenerateConstantsGiveFillValuesAndAnErrorCode)
{
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CCalibrationConstants>()> constants;
    std::function<double(CCalibrator&)> point;
    std::function<int(CCalibrator&, std::vector<double>&)> vector;
    bool convertsOthers = false;
  };
  // The -1 marks a case without a vector form; the loop below skips its vector checks on seeing
  // it.
  const auto noVector = [](CCalibrator&, std::vector<double>&) { return -1; };
  // Two of the points in numbers: at f = 2.0e5 with ml2 = -2.0e5 the sum f + ml2 is 0, and a slope
  // of 1e-320 is not zero, but dividing 300 by it overflows to infinity.
  const Case cases[] = {
      {"TOF c1 < 0, mass to raw", [] { return Tof(500.0, -1.6e7).Clone(); },
       [](CCalibrator& c) { return c.MassToRaw(400.0); },
       [](CCalibrator& c, std::vector<double>& out) { return c.MassToRaw(std::vector<double>{400.0, 900.0}, out); }},
      {"TOF c1 < 0 with c2, raw to mass", [] { return Tof(500.0, -1.6e7, 1e3).Clone(); },
       [](CCalibrator& c) { return c.RawToMass(100.0); },
       [](CCalibrator& c, std::vector<double>& out) { return c.RawToMass(std::vector<double>{100.0, 90.0}, out); }},
      {"TOF c2 = -c1, raw to mass", [] { return Tof(500.0, 1.6e7, -1.6e7).Clone(); },
       [](CCalibrator& c) { return c.RawToMass(30000.0); },
       [](CCalibrator& c, std::vector<double>& out) { return c.RawToMass(std::vector<double>{400.0, 30000.0}, out); },
       true},
      {"ICR of one point, index to raw", [] { return Icr(1, 0.0).Clone(); },
       [](CCalibrator& c) { return c.IndexToRaw(0); },
       [](CCalibrator& c, std::vector<double>& out) { return c.IndexToMass(0, 3, out); }, true},
      {"ICR at f = -B, raw to mass", [] { return Icr(1024, -2.0e5).Clone(); },
       [](CCalibrator& c) { return c.RawToMass(2.0e5); },
       [](CCalibrator& c, std::vector<double>& out) { return c.RawToMass(std::vector<double>{1.0e5, 2.0e5}, out); },
       true},
      {"ICR of sweep width 0, raw to index", [] { auto icr = Icr(1024, 0.0); icr.m_swH = 0.0; return icr.Clone(); },
       [](CCalibrator& c) { return c.RawToDIndex(0.0); }, noVector},
      {"linear of a vanishing slope, mass to raw", [] { return Linear(100.0, 1e-320).Clone(); },
       [](CCalibrator& c) { return c.MassToRaw(400.0); },
       [](CCalibrator& c, std::vector<double>& out) { return c.MassToRaw(std::vector<double>{400.0}, out); }},
  };
  for (const Case& entry : cases) {
    // The constants are destroyed at the end of this statement, so the calibrator must hold a copy
    // of its own.
    CCalibrator point(*entry.constants());
    // Convert first, then read the code, since the conversion itself may be what raises the error.
    EXPECT_EQ(0.0, entry.point(point)) << entry.name;
    EXPECT_NE(1, point.GetCalibrationError()) << entry.name;
    // A fresh calibrator, so that an error left by the single conversion cannot satisfy the check
    // on the vector form.
    CCalibrator vector(*entry.constants());
    std::vector<double> out;
    const int status = entry.vector(vector, out);
    if (status == -1) continue;
    EXPECT_EQ(entry.convertsOthers, status == 1) << entry.name << ": " << status;
    // Holds even where the vector form returned 1: the dropped point still shows in the stored
    // code.
    EXPECT_NE(1, vector.GetCalibrationError()) << entry.name;
    EXPECT_FALSE(out.empty()) << entry.name;
    for (const double value : out) EXPECT_TRUE(std::isfinite(value)) << entry.name;
    EXPECT_NE(out.end(), std::find(out.begin(), out.end(), 0.0)) << entry.name;
  }
}
