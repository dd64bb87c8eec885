#include "ntb/calibrator_imp_factory.h"

#include "ntb/esquire_calib_imp.h"
#include "ntb/icr_calib_imp.h"
#include "ntb/icr_space_charge_correction_calib_imp.h"
#include "ntb/lift2_calib_imp.h"
#include "ntb/lift_calib_imp.h"
#include "ntb/linear_calib_imp.h"
#include "ntb/psd_calib_imp.h"
#include "ntb/tof_calib_imp.h"
#include "ntb/tof_temperature_compensated_calib_imp.h"

namespace ZDAL::NTB {

namespace {

using Creator = std::unique_ptr<CCalibratorImp> (*)();

template <typename T>
std::unique_ptr<CCalibratorImp> create()
{
  return std::make_unique<T>();
}

// One entry per calibrator ID 0..11; null where no implementation is made.
const Creator kCreators[12] = {
    nullptr,               // 0: not an ID
    &create<CTOFCalibImp>, // 1: time of flight
    &create<CEsquireCalibImp>, // 2: Esquire
    &create<CICRCalibImp>, // 3: ICR
    &create<CLinearCalibImp>, // 4: linear
    nullptr,               // 5: no calibration
    &create<CPSDCalibImp>, // 6: PSD
    &create<CLIFTCalibImp>, // 7: LIFT
    &create<CTOFTemperatureCompensatedCalibImp>, // 8: temperature-compensated TOF (older ID)
    &create<CTOFTemperatureCompensatedCalibImp>, // 9: temperature-compensated TOF
    &create<CLift2CalibImp>, // 10: Lift2
    &create<CICRSpaceChargeCorrectionCalibImp>, // 11: ICR with space-charge correction
};

}  // namespace

std::unique_ptr<CCalibratorImp> CreateCalibratorImp(int id)
{
  if (id < 0 || id > 11 || kCreators[id] == nullptr) return nullptr;
  return kCreators[id]();
}

}  // namespace ZDAL::NTB
