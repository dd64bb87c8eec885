#pragma once

#include "ntb/apparent_mass_calib_imp.h"
#include "ntb/tof_temperature_compensated_calibration_constants.h"

namespace ZDAL::NTB {

// Time of flight with temperature-compensated c1 and c2 (calibrator IDs 8 and 9). Every
// conversion runs through an embedded time-of-flight calibrator holding the compensated
// constants; the HPC correction is applied here.
class CTOFTemperatureCompensatedCalibImp
    : public CApparentMassCalibImp<CTOFTemperatureCompensatedCalibrationConstants> {
public:
  std::unique_ptr<CCalibratorImp> Clone() const override;
  // With mode 1 adopts the reference's constants and compensation (own delay and timebase);
  // with any other mode only its HPC data.
  int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int mode) override;

  void SetCalibConstants(const CCalibrationConstants& constants) override;
};

}  // namespace ZDAL::NTB
