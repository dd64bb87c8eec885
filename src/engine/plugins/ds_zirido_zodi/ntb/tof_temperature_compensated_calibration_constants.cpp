/*
 * Keeps one set of time-of-flight constants in step with a temperature. The setters store the
 * working constants together with an uncompensated copy, and Compensate scales the working c1 and
 * c2 by the factor from Factor. The flag m_compensated records whether that scaling is done, so it
 * is applied at most once per installation. Code that replaces the working constants with unscaled
 * ones must clear the flag before calling Compensate.
 */
#include "ntb/tof_temperature_compensated_calibration_constants.h"

#include <cmath>

namespace ZDAL::NTB {

namespace {

// Guards the divisions by f, which a factor at or near zero would blow up; negative factors pass.
bool usableFactor(double f)
{
  return std::fabs(f) > 1e-8;
}

}  // namespace

std::unique_ptr<CCalibrationConstants> CTOFTemperatureCompensatedCalibrationConstants::Clone() const
{
  return std::make_unique<CTOFTemperatureCompensatedCalibrationConstants>(*this);
}

int CTOFTemperatureCompensatedCalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  return m_tofConstants.Check();
}

bool CTOFTemperatureCompensatedCalibrationConstants::operator==(
    const CTOFTemperatureCompensatedCalibrationConstants& other) const
{
  // Exact comparison that includes the uncompensated copy and the flag, so equal working constants
  // reached in different ways can still compare unequal.
  return m_calibMode == other.m_calibMode && m_compensationMode == other.m_compensationMode &&
         m_tofConstants == other.m_tofConstants && m_calibTemperature == other.m_calibTemperature &&
         m_temperature == other.m_temperature && m_coefficient == other.m_coefficient &&
         m_c0Uncompensated == other.m_c0Uncompensated && m_c1Uncompensated == other.m_c1Uncompensated &&
         m_c2Uncompensated == other.m_c2Uncompensated && m_compensated == other.m_compensated;
}

double CTOFTemperatureCompensatedCalibrationConstants::Factor() const
{
  // The coefficient is in parts per million per degree: 30 against 35 with coefficient 20 gives -5
  // * 20 * 1e-6 + 1 = 0.9999.
  return (m_calibTemperature - m_temperature) * m_coefficient * 1e-6 + 1.0;
}

void CTOFTemperatureCompensatedCalibrationConstants::Set(const CTOFCalibrationConstants& tof, bool alreadyCompensated,
                                                         int32_t mode, double calibTemperature, double temperature,
                                                         double coefficient)
{
  m_tofConstants = tof;
  m_compensationMode = mode;
  m_calibTemperature = calibTemperature;
  m_temperature = temperature;
  m_coefficient = coefficient;
  m_c0Uncompensated = tof.c0;
  m_c1Uncompensated = tof.c1;
  m_c2Uncompensated = tof.c2;
  m_compensated = alreadyCompensated;
  // Inverts what Compensate does, on the copy only; the working constants stay as given because
  // the flag is already set. With an unusable factor the copy keeps the compensated values.
  if (alreadyCompensated && mode == 1) {
    const double f = Factor();
    if (usableFactor(f)) {
      m_c1Uncompensated /= f;
      m_c2Uncompensated *= f;
    }
  }
  Compensate();
}

void CTOFTemperatureCompensatedCalibrationConstants::SetUncompensated(const CTOFCalibrationConstants& tof,
                                                                      double temperature, int32_t mode)
{
  m_tofConstants = tof;
  m_temperature = temperature;
  m_compensationMode = mode;
  m_calibTemperature = 0.0;
  m_coefficient = 0.0;
  m_c0Uncompensated = 0.0;
  m_c1Uncompensated = 0.0;
  m_c2Uncompensated = 0.0;
  // Setting the flag makes a later Compensate return at once, whatever the mode.
  m_compensated = true;
}

void CTOFTemperatureCompensatedCalibrationConstants::ChangeTemperature(
    const CTOFTemperatureCompensatedCalibrationConstants& other, double temperature)
{
  const CTOFTemperatureCompensatedCalibrationConstants source(other);
  m_tofConstants = source.m_tofConstants;
  // The source's working constants hold at its current temperature, so that temperature becomes
  // the new baseline. Moving from 30 to 35 with coefficient 20 turns c1 = 1000 into 999.9.
  m_calibTemperature = source.m_temperature;
  m_coefficient = source.m_coefficient;
  m_compensationMode = source.m_compensationMode;
  m_c0Uncompensated = source.m_tofConstants.c0;
  m_c1Uncompensated = source.m_tofConstants.c1;
  m_c2Uncompensated = source.m_tofConstants.c2;
  m_temperature = temperature;
  m_compensated = false;
  Compensate();
}

bool CTOFTemperatureCompensatedCalibrationConstants::Get(int32_t& mode, double& calibTemperature, double& coefficient,
                                                         double& c0, double& c1, double& c2) const
{
  mode = m_compensationMode;
  calibTemperature = m_calibTemperature;
  coefficient = m_coefficient;
  c0 = m_c0Uncompensated;
  c1 = m_c1Uncompensated;
  c2 = m_c2Uncompensated;
  // The outputs are filled even when the result is false.
  return mode != 0;
}

void CTOFTemperatureCompensatedCalibrationConstants::Compensate()
{
  // A second pass would multiply c1 and divide c2 by f again.
  if (m_compensated) return;
  if (m_compensationMode != 1) {
    m_compensated = true;
    return;
  }
  const double f = Factor();
  // The constants stay unscaled and the flag stays false, so a later call tries again.
  if (!usableFactor(f)) return;
  m_tofConstants.c1 *= f;
  m_tofConstants.c2 /= f;
  m_compensated = true;
}

}  // namespace ZDAL::NTB
