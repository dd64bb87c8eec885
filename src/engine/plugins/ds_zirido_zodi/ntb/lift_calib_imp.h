#pragma once

#include "ntb/lift_calibration_constants.h"
#include "ntb/lift_family_calib_imp.h"

namespace ZDAL::NTB {

// LIFT fragment spectra (calibrator ID 7): mass is a polynomial in the square root of the raw
// value shifted by the LIFT time correction; the inverse is searched in the raw interval of
// the index window, or, without a window, in one that grows up to 1e20.
class CLIFTCalibImp : public CLiftFamilyCalibImp<CLIFTCalibrationConstants> {
public:
  std::unique_ptr<CCalibratorImp> Clone() const override;

  using CCalibratorImp::RawToMass;
  double RawToMass(double raw) override;
  // A failed search gives 0 without an error code.
  int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws) override;
  double MassToRaw(double mass) override;

  void SetCalibConstants(const CCalibrationConstants& constants) override;

private:
  CFunction m_liftFunction;
};

}  // namespace ZDAL::NTB
