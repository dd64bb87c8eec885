/*
 * Copies, checks and compares the constants of a straight-line calibration; the check demands a
 * rising line, so zero and negative slopes fail as well as tiny ones.
 */
#include "ntb/linear_calibration_constants.h"

namespace ZDAL::NTB {

std::unique_ptr<CCalibrationConstants> CLinearCalibrationConstants::Clone() const
{
  return std::make_unique<CLinearCalibrationConstants>(*this);
}

int CLinearCalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  return c1 < 1e-12 ? kInvalid : kValid;
}

bool CLinearCalibrationConstants::operator==(const CLinearCalibrationConstants& other) const
{
  return m_calibMode == other.m_calibMode && c0 == other.c0 && c1 == other.c1;
}

}  // namespace ZDAL::NTB
