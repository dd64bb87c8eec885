#pragma once

#include "ntb/calibration_constants.h"

namespace ZDAL::NTB {

// FT-ICR, raw axis frequency; m_calibMode selects the mass formula (default
// mass = m_ml1 / (frequency + m_ml2)).
class CICRCalibrationConstants : public CCalibrationConstants {
public:
  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 3; }
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CICRCalibrationConstants& other) const;
  bool operator!=(const CICRCalibrationConstants& other) const { return !(*this == other); }

  double m_ml3 = 0.0;
  double m_ml2 = 0.0;
  double m_ml1 = 0.0;
  bool m_tilt = false;
  int32_t m_si = 0;
  int32_t m_acqMode = 0;
  double m_frLow = 0.0;
  double m_swH = 0.0;
};

}  // namespace ZDAL::NTB
