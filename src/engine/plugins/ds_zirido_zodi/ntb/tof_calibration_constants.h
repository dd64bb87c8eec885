#pragma once

#include "ntb/calibration_constants.h"

namespace ZDAL::NTB {

// Time of flight: raw = c0 + sqrt(mass / c1 * 1e12) + mass * c2; index i lies at raw
// delay + i * m_timebase.
class CTOFCalibrationConstants : public CCalibrationConstants {
public:
  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 1; }
  // 109 when c1 < 1e-12, |c0| > c1, |c2| > c1 or m_timebase < 1e-12.
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CTOFCalibrationConstants& other) const;
  bool operator!=(const CTOFCalibrationConstants& other) const { return !(*this == other); }
  // What the composite kinds require of their parent calibration: delay >= 0 and
  // m_timebase >= 1e-12.
  bool HasTimeGrid() const { return delay >= 0.0 && m_timebase >= 1e-12; }

  double delay = 0.0;
  double m_timebase = 0.0;
  double c0 = 0.0;
  double c1 = 0.0;
  double c2 = 0.0;
};

}  // namespace ZDAL::NTB
