#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "calibration_test_support.h"
#include "ntb/calibrator.h"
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
  std::unique_ptr<CCalibrationConstants> Clone() const override { return std::make_unique<ImpostorConstants>(); }
  int GetType() const override { return 1; }
  bool IsEqual(const CCalibrationConstants&) const override { return false; }
};

// The raw value of index i under Tof().
double rawOfIndex(double i)
{
  return 20000.0 + 0.5 * i;
}

}  // namespace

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
    c.SetCalibrationError(1);
    EXPECT_EQ(100, c.GetCalibrationError());
  }
}

TEST(Calibrator, ConstantsOfAnotherTypeReplaceTheImplementationAndClearTheRange)
{
  CCalibrator c(Tof());
  ASSERT_EQ(1, c.GetCalibrationError());
  c.SetIndexRange(-1, 500);
  c.SetCalibConstants(Tof(400.0));  // same type: range kept
  EXPECT_EQ(500, c.RawToIndex(rawOfIndex(800)));

  ZDAL::NTB::CLinearCalibrationConstants linear;
  linear.c1 = 1.0;
  c.SetCalibConstants(linear);
  EXPECT_EQ(4, c.GetID());
  EXPECT_EQ(100, c.GetCalibrationError());  // no linear implementation here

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
  EXPECT_EQ(111, c.AdaptToReference(CCalibrator(4), 0));
  EXPECT_EQ(1, c.GetCalibrationError());

  CCalibrator reference(Tof(300.0, 1.5e7, 0.0, 100.0, 2.0));
  CHPCData hpc({0.0, 1e-5}, 0.0, 0.0, 500.0, 4000.0, true);
  reference.SetHPCData(hpc);
  EXPECT_EQ(1, c.AdaptToReference(reference, 0));
  CTOFCalibrationConstants adopted;
  c.GetCalibConstants(adopted);
  EXPECT_EQ(Tof(300.0, 1.5e7), adopted);  // mass calibration of the reference, own timing
  EXPECT_TRUE(c.GetHPCUse());
}

TEST(Calibrator, RecalibrateMassMovesToTheSameRawPosition)
{
  CCalibrator c(Tof());
  c.SaveCalibConstants();
  double unchanged = 1234.5;
  EXPECT_EQ(1, c.RecalibrateMass(unchanged));
  EXPECT_NEAR(1234.5, unchanged, 1234.5 * 1e-12);

  const double raw = c.MassToRaw(1234.5);
  c.SetMainCalibConstants(520.0, 1.61e7, 0.0, 0);
  double mass = 1234.5;
  EXPECT_EQ(1, c.RecalibrateMass(mass));
  EXPECT_NEAR(raw, c.MassToRaw(mass), 1e-9);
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
  source.reset();
  EXPECT_EQ(mass, copy.RawToMass(rawOfIndex(300)));
  EXPECT_EQ(900, copy.RawToIndex(rawOfIndex(2000)));
  copy.SetMainCalibConstants(501.0, 1.6e7, 1e-3);
  EXPECT_TRUE(copy != assigned);
  EXPECT_TRUE(CCalibrator(5) == CCalibrator(5));
}

TEST(Calibrator, IndexWidthSlidesUpInsteadOfReachingBelowIndexZero)
{
  CCalibrator c(Tof());
  const double mass = c.RawToMass(c.DIndexToRaw(2.0));
  double width = 0.0;
  EXPECT_EQ(1, c.DIndexWidthToMassWidth(mass, 10.0, width));
  const double expected = c.RawToMass(c.DIndexToRaw(10.0)) - c.RawToMass(c.DIndexToRaw(0.0));
  EXPECT_NEAR(expected, width, expected * 1e-9);

  double indexWidth = 0.0;
  const double centre = c.RawToMass(c.DIndexToRaw(5000.0));
  const double span = c.RawToMass(c.DIndexToRaw(5010.0)) - c.RawToMass(c.DIndexToRaw(4990.0));
  EXPECT_EQ(1, c.MassWidthToDIndexWidth(centre, span, indexWidth));
  EXPECT_NEAR(20.0, indexWidth, 0.01);
}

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

TEST(Calibrator, AThrowingImplementationLeavesError101)
{
  CCalibrator c(1);
  EXPECT_EQ(100, c.GetCalibrationError());
  EXPECT_NO_THROW(c.SetCalibConstants(ImpostorConstants()));
  EXPECT_EQ(101, c.GetCalibrationError());
  EXPECT_EQ(0.0, c.IndexToRaw(1));
}
