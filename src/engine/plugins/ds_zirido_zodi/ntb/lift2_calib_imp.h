#pragma once

#include "ntb/lift2_calibration_constants.h"
#include "ntb/lift_family_calib_imp.h"

namespace ZDAL::NTB {

// Second LIFT generation (calibrator ID 10): the shifted raw value is a polynomial in the
// square root of a corrected mass, and the correction is a second polynomial of the mass. The
// inverse is searched on the square-root axis, and, when m_lift2Parameter is set, the
// correction is inverted within four times its largest deviation from the identity.
class CLift2CalibImp : public CLiftFamilyCalibImp<CLift2CalibrationConstants> {
public:
  // The deviation of the mass correction is sampled at most this many times.
  static constexpr double kMaxToleranceSamples = 1e5;

  std::unique_ptr<CCalibratorImp> Clone() const override;

  int RawToMass(const std::vector<double>& raws, std::vector<double>& masses) override;
  // A failed first search gives 0 without an error code.
  double RawToMass(double raw) override;
  int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws) override;
  double MassToRaw(double mass) override;

  // Leaves the calibrator uncalibrated unless the working constants pass their check.
  void SetCalibConstants(const CCalibrationConstants& constants) override;

private:
  // Bounds the square-root-of-mass search to the constants' index window.
  void SearchWithinIndexWindow();
  // Four times the largest |correction(m) - m| from m_searchLow^2 to m_searchHigh^2 + 10, in
  // steps of 10 widened so that at most kMaxToleranceSamples points are taken.
  double MassTolerance() const;
  static bool FoundRange(const std::vector<double>& masses, const std::vector<int32_t>& found, double& low,
                         double& high);

  CFunction m_massFunction;
  CFunction m_rootFunction;
  double m_massTolerance = 0.0;
};

}  // namespace ZDAL::NTB
