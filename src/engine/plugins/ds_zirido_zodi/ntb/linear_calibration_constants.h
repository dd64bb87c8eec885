/*
 * Holds the offset and slope of a straight-line mass calibration, with its type code, check and
 * comparison.
 */
#pragma once

#include "ntb/calibration_constants.h"

namespace ZDAL::NTB {

// mass = c0 + c1 * raw.
class CLinearCalibrationConstants : public CCalibrationConstants {
public:
  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 4; }
  // 109 when c1 < 1e-12.
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CLinearCalibrationConstants& other) const;
  bool operator!=(const CLinearCalibrationConstants& other) const { return !(*this == other); }

  double c0 = 0.0;
  // The default of 0 cannot pass Check, so a slope must be set first.
  double c1 = 0.0;
};

}  // namespace ZDAL::NTB
