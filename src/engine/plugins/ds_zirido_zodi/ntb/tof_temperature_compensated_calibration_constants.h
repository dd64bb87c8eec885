#pragma once

#include "ntb/tof_calibration_constants.h"

namespace ZDAL::NTB {

// TOF constants corrected for the flight-tube temperature: in mode 1, c1 is multiplied and c2
// divided by f = (m_calibTemperature - m_temperature) * m_coefficient * 1e-6 + 1.
class CTOFTemperatureCompensatedCalibrationConstants : public CCalibrationConstants {
public:
  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 9; }
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CTOFTemperatureCompensatedCalibrationConstants& other) const;
  bool operator!=(const CTOFTemperatureCompensatedCalibrationConstants& other) const { return !(*this == other); }

  // With alreadyCompensated in mode 1 the uncompensated c1 and c2 are computed back first.
  void Set(const CTOFCalibrationConstants& tof, bool alreadyCompensated, int32_t mode, double calibTemperature,
           double temperature, double coefficient);
  // Stores the constants as they are; nothing will be compensated.
  void SetUncompensated(const CTOFCalibrationConstants& tof, double temperature, int32_t mode);
  // The other's compensation moved to a new temperature.
  void ChangeTemperature(const CTOFTemperatureCompensatedCalibrationConstants& other, double temperature);
  // True when the mode is not 0.
  bool Get(int32_t& mode, double& calibTemperature, double& coefficient, double& c0, double& c1, double& c2) const;
  double GetTemperature() const { return m_temperature; }
  int32_t GetCompensationMode() const { return m_compensationMode; }
  const CTOFCalibrationConstants& GetTOFConstantsRef() const { return m_tofConstants; }
  void Compensate();

  int32_t m_compensationMode = 0;
  CTOFCalibrationConstants m_tofConstants;
  double m_calibTemperature = 0.0;
  double m_temperature = 0.0;
  double m_coefficient = 0.0;
  double m_c0Uncompensated = 0.0;
  double m_c1Uncompensated = 0.0;
  double m_c2Uncompensated = 0.0;
  bool m_compensated = true;

private:
  double Factor() const;
};

}  // namespace ZDAL::NTB
