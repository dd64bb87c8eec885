/*
 * Installs temperature-compensated constants in m_cc, given directly or adopted from a reference
 * calibrator. Both paths run Compensate before they hand the constants to the embedded
 * m_tofCalibrator, which would otherwise convert with unscaled c1 and c2. A copy of the whole
 * object serves as its clone.
 */
#include "ntb/tof_temperature_compensated_calib_imp.h"

namespace ZDAL::NTB {

std::unique_ptr<CCalibratorImp> CTOFTemperatureCompensatedCalibImp::Clone() const
{
  return std::make_unique<CTOFTemperatureCompensatedCalibImp>(*this);
}

int CTOFTemperatureCompensatedCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference,
                                                         int mode)
{
  CTOFTemperatureCompensatedCalibrationConstants adopted;
  if (!AdoptReference(self, reference, adopted)) return 111;
  adopted.m_tofConstants.delay = m_cc.m_tofConstants.delay;
  adopted.m_tofConstants.m_timebase = m_cc.m_tofConstants.m_timebase;
  if (mode != 1) return 1;
  m_cc.m_tofConstants = adopted.m_tofConstants;
  m_cc.m_compensationMode = adopted.m_compensationMode;
  m_cc.m_coefficient = adopted.m_coefficient;
  // The reference's constants become the baseline at its temperature, and Compensate scales them
  // to this object's own m_temperature: reference 30, own 32 and coefficient 10 give f = 0.99998.
  m_cc.m_compensated = false;
  m_cc.m_c0Uncompensated = m_cc.m_tofConstants.c0;
  m_cc.m_c1Uncompensated = m_cc.m_tofConstants.c1;
  m_cc.m_c2Uncompensated = m_cc.m_tofConstants.c2;
  m_cc.m_calibTemperature = adopted.m_temperature;
  m_cc.Compensate();
  m_tofCalibrator.SetCalibConstants(m_cc.m_tofConstants);
  return 1;
}

void CTOFTemperatureCompensatedCalibImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  // Another constants type throws std::bad_cast here, before anything is changed.
  const auto& own = dynamic_cast<const CTOFTemperatureCompensatedCalibrationConstants&>(constants);
  CCalibratorImp::SetCalibConstants(own);
  m_cc = own;
  m_cc.Compensate();
  m_tofCalibrator.SetCalibConstants(m_cc.m_tofConstants);
  m_tofCalibrator.SetIndexOffset(0);
  m_tofCalibrator.SetIndexOffset(static_cast<int>(m_indexOffset));
  FinishInstall();
}

}  // namespace ZDAL::NTB
