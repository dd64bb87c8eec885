/*
 * Copies, compares and validates the ion trap constants; Check lets the verdict of the base class
 * stand first and tests shift, scale and slope only when that verdict is kValid.
 */
#include "ntb/esquire_calibration_constants.h"

namespace ZDAL::NTB {

std::unique_ptr<CCalibrationConstants> CEsquireCalibrationConstants::Clone() const
{
  return std::make_unique<CEsquireCalibrationConstants>(*this);
}

int CEsquireCalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  if (m_indexShift < 0.0 || m_indexPerRaw < 1e-12 || c1 < 1e-12) return kInvalid;
  return kValid;
}

bool CEsquireCalibrationConstants::operator==(const CEsquireCalibrationConstants& other) const
{
  // The comparison is exact, so sets that differ by rounding alone count as different.
  return m_calibMode == other.m_calibMode && c0 == other.c0 && c1 == other.c1 && c2 == other.c2 &&
         m_indexShift == other.m_indexShift && m_indexPerRaw == other.m_indexPerRaw;
}

}  // namespace ZDAL::NTB
