#pragma once

#include <memory>

#include "ntb/calibrator_imp.h"

namespace ZDAL::NTB {

// A new implementation for calibrator `id`, or none for ID 5 and IDs outside 1..11.
std::unique_ptr<CCalibratorImp> CreateCalibratorImp(int id);

}  // namespace ZDAL::NTB
