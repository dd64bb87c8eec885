/*
 * Clones, validates and exactly compares time-of-flight constants.
 */
#include "ntb/tof_calibration_constants.h"

#include <cmath>

namespace ZDAL::NTB {

std::unique_ptr<CCalibrationConstants> CTOFCalibrationConstants::Clone() const
{
  return std::make_unique<CTOFCalibrationConstants>(*this);
}

int CTOFCalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  // The conversion divides by c1 and indices are spaced by m_timebase, so neither may be zero or
  // negative; with c1 = 1000, a c0 of -1000 passes and 1000.5 fails.
  if (c1 < 1e-12 || std::fabs(c0) > c1 || std::fabs(c2) > c1 || m_timebase < 1e-12) return kInvalid;
  return kValid;
}

bool CTOFCalibrationConstants::operator==(const CTOFCalibrationConstants& other) const
{
  return m_calibMode == other.m_calibMode && delay == other.delay && m_timebase == other.m_timebase &&
         c0 == other.c0 && c1 == other.c1 && c2 == other.c2;
}

}  // namespace ZDAL::NTB
