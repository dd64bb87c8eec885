/*
 * Checks a time-of-flight calibrator whose constants are corrected for temperature when they are
 * installed. Installing multiplies c1 by the compensation factor and divides c2 by it; conversions
 * then work on these corrected constants like the plain calibrator. The set carries a flag that
 * tells whether the factor is already in, and this keeps save and restore from applying it twice.
 * The facade tests add the adoption of constants from a reference calibrator and the change of an
 * older ID.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration_test_support.h"
#include "ntb/calibrator.h"
#include "ntb/tof_calib_imp.h"
#include "ntb/tof_temperature_compensated_calib_imp.h"

using calibration_test::Tof;
using ZDAL::NTB::CCalibrator;
using ZDAL::NTB::CHPCData;
using ZDAL::NTB::CTOFCalibImp;
using ZDAL::NTB::CTOFTemperatureCompensatedCalibImp;
using ZDAL::NTB::CTOFTemperatureCompensatedCalibrationConstants;

namespace {

// Compensation mode 1 from 20 to 30 degrees at 10 ppm per degree: factor 1.0001.
CTOFTemperatureCompensatedCalibrationConstants compensated(double c2 = 2.0)
{
  CTOFTemperatureCompensatedCalibrationConstants constants;
  constants.m_tofConstants = Tof(500.0, 1.6e7, c2);
  constants.m_compensationMode = 1;
  constants.m_calibTemperature = 30.0;
  constants.m_temperature = 20.0;
  constants.m_coefficient = 10.0;
  // Marks the constants as not yet corrected, so the first installation applies the factor.
  constants.m_compensated = false;
  return constants;
}

}  // namespace

TEST(TofTemperatureCompensatedCalibrator, CompensatesOnceAndConvertsLikeTof)
{
  CTOFTemperatureCompensatedCalibImp imp;
  imp.SetCalibConstants(compensated());
  EXPECT_EQ(1, imp.GetCalibrationError());
  double c0, c1, c2;
  int mode;
  imp.GetMainCalibConstants(c0, c1, c2, mode);
  EXPECT_DOUBLE_EQ(1.6e7 * 1.0001, c1);
  EXPECT_DOUBLE_EQ(2.0 / 1.0001, c2);

  // Reinstalling the (now compensated) working constants does not apply the factor again.
  imp.SaveCalibConstants();
  imp.RestoreCalibConstants();
  imp.GetMainCalibConstants(c0, c1, c2, mode);
  EXPECT_DOUBLE_EQ(1.6e7 * 1.0001, c1);

  CTOFCalibImp plain;
  // The plain calibrator gets the factor worked in by hand, so equal raw values show that
  // compensation acts through c1 and c2 alone.
  plain.SetCalibConstants(Tof(500.0, 1.6e7 * 1.0001, 2.0 / 1.0001));
  for (const double mass : {100.0, 1500.0, 20000.0}) {
    const double raw = imp.MassToRaw(mass);
    EXPECT_DOUBLE_EQ(plain.MassToRaw(mass), raw);
    EXPECT_NEAR(mass, imp.RawToMass(raw), mass * 1e-12);
  }
  std::vector<double> raws;
  std::vector<double> masses;
  EXPECT_EQ(1, imp.MassToRaw(std::vector<double>{1500.0}, raws));
  EXPECT_EQ(1, imp.RawToMass(raws, masses));
  EXPECT_NEAR(1500.0, masses[0], 1500.0 * 1e-12);
  EXPECT_DOUBLE_EQ(20000.0 + 0.5 * 4, imp.IndexToRaw(4));
  imp.SetIndexOffset(int32_t(2));
  EXPECT_EQ(2, imp.GetIndexOffset());
  EXPECT_DOUBLE_EQ(20000.0 + 0.5 * 6, imp.IndexToRaw(4));
  // The offset is taken off again on the way back: (20003 - 20000) / 0.5 - 2 = 4.
  EXPECT_DOUBLE_EQ(4.0, imp.RawToDIndex(20003.0));
}

TEST(TofTemperatureCompensatedCalibrator, FailuresReturnTheirCode)
{
  CTOFTemperatureCompensatedCalibImp fresh;
  // Unlike CTOFCalibImp, which gives 0, the scalar forms here return the error code as the value.
  // A caller must consult GetCalibrationError, as 100.0 could pass for a real mass.
  EXPECT_EQ(100.0, fresh.MassToRaw(1000.0));
  EXPECT_EQ(100.0, fresh.RawToMass(1000.0));
  std::vector<double> out;
  EXPECT_EQ(100, fresh.MassToRaw(std::vector<double>{1.0}, out));

  CTOFTemperatureCompensatedCalibrationConstants flat = compensated();
  flat.m_tofConstants.c1 = 0.0;
  CTOFTemperatureCompensatedCalibImp imp;
  imp.SetCalibConstants(flat);
  // Installing unusable constants records 109; the conversion that follows replaces it with its
  // own 103.
  EXPECT_EQ(109, imp.GetCalibrationError());
  EXPECT_EQ(103.0, imp.RawToMass(21000.0));
  EXPECT_EQ(103, imp.GetCalibrationError());
}

TEST(TofTemperatureCompensatedCalibrator, AdaptToReference)
{
  CTOFTemperatureCompensatedCalibrationConstants own = compensated(0.0);
  // Differs from the reference's delay of 20000, so the last check can tell whose delay was kept.
  own.m_tofConstants.delay = 100.0;
  CCalibrator self(own);
  EXPECT_EQ(9, self.GetID());
  CTOFTemperatureCompensatedCalibrationConstants other = compensated(0.0);
  other.m_tofConstants.c1 = 2.0e7;
  other.m_temperature = 25.0;
  CCalibrator reference(other);
  CHPCData hpc;
  hpc.vCoeff = {0.0, 0.0, 1e-9};
  hpc.minMass = 0.0;
  hpc.maxMass = 1e5;
  reference.SetHPCData(hpc);

  CCalibrator onlyHpc = self;
  // Mode 0 takes over the high precision correction and leaves the calibrator's own c1 in place.
  EXPECT_EQ(1, onlyHpc.AdaptToReference(reference, 0));
  ASSERT_NE(nullptr, onlyHpc.GetHPCData());
  EXPECT_EQ(hpc.vCoeff, onlyHpc.GetHPCData()->vCoeff);
  double c0, c1, c2;
  int mode;
  onlyHpc.GetMainCalibConstants(c0, c1, c2, mode);
  EXPECT_DOUBLE_EQ(1.6e7 * 1.0001, c1);

  // Mode 1: the reference's compensated c1 (2e7 * 1.00005) becomes uncompensated and is
  // compensated again from the reference's temperature 25 to the own 20: factor 1 + 5e-5.
  CCalibrator adopted = self;
  EXPECT_EQ(1, adopted.AdaptToReference(reference, 1));
  adopted.GetMainCalibConstants(c0, c1, c2, mode);
  // In numbers: 2e7 * 1.00005 = 20001000, and times 1.00005 again 20002000.05.
  EXPECT_DOUBLE_EQ(2.0e7 * 1.00005 * (1.0 + (25.0 - 20.0) * 10.0 * 1e-6), c1);
  CTOFTemperatureCompensatedCalibrationConstants result;
  adopted.GetCalibConstants(result);
  // The mass constants come from the reference, but the delay stays the calibrator's own.
  EXPECT_EQ(100.0, result.m_tofConstants.delay);
}

TEST(TofTemperatureCompensatedCalibrator, OlderIdBecomesCurrent)
{
  CCalibrator c(8);
  EXPECT_EQ(8, c.GetID());
  // Installing constants of the current type also moves the ID from 8 to 9, after which
  // conversions work normally.
  c.SetCalibConstants(compensated());
  EXPECT_EQ(9, c.GetID());
  EXPECT_EQ(1, c.GetCalibrationError());
  EXPECT_GT(c.MassToRaw(1000.0), 500.0);
}
