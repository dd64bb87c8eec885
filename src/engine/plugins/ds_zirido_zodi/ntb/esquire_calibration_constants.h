#pragma once

#include "ntb/calibration_constants.h"

namespace ZDAL::NTB {

// Ion trap: mass = c0 + c1 * raw + c2 * raw^2; fractional index =
// raw * m_indexPerRaw - m_indexShift.
class CEsquireCalibrationConstants : public CCalibrationConstants {
public:
  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 2; }
  // 109 when m_indexShift < 0, m_indexPerRaw < 1e-12 or c1 < 1e-12.
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CEsquireCalibrationConstants& other) const;
  bool operator!=(const CEsquireCalibrationConstants& other) const { return !(*this == other); }

  double c0 = 0.0;
  double c1 = 0.0;
  double c2 = 0.0;
  double m_indexShift = 0.0;
  double m_indexPerRaw = 0.0;
};

}  // namespace ZDAL::NTB
