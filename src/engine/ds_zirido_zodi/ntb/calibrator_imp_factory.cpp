#include "ntb/calibrator_imp_factory.h"

#include "ntb/tof_calib_imp.h"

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
    nullptr,               // 2: Esquire
    nullptr,               // 3: ICR
    nullptr,               // 4: linear
    nullptr,               // 5: no calibration
    nullptr,               // 6: PSD
    nullptr,               // 7: LIFT
    nullptr,               // 8: temperature-compensated TOF (older ID)
    nullptr,               // 9: temperature-compensated TOF
    nullptr,               // 10: Lift2
    nullptr,               // 11: ICR with space-charge correction
};

}  // namespace

std::unique_ptr<CCalibratorImp> CreateCalibratorImp(int id)
{
  if (id < 0 || id > 11 || kCreators[id] == nullptr) return nullptr;
  return kCreators[id]();
}

}  // namespace ZDAL::NTB
