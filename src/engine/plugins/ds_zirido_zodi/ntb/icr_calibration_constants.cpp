/*
 * Copies and compares the FT-ICR constants; equality tests the mode, the mass constants and the
 * frequency axis by exact value, so even a last-digit difference makes two sets unequal.
 */
#include "ntb/icr_calibration_constants.h"

namespace ZDAL::NTB {

std::unique_ptr<CCalibrationConstants> CICRCalibrationConstants::Clone() const
{
  return std::make_unique<CICRCalibrationConstants>(*this);
}

bool CICRCalibrationConstants::operator==(const CICRCalibrationConstants& other) const
{
  return m_calibMode == other.m_calibMode && m_ml3 == other.m_ml3 && m_ml2 == other.m_ml2 && m_ml1 == other.m_ml1 &&
         m_tilt == other.m_tilt && m_si == other.m_si && m_acqMode == other.m_acqMode && m_frLow == other.m_frLow &&
         m_swH == other.m_swH;
}

}  // namespace ZDAL::NTB
