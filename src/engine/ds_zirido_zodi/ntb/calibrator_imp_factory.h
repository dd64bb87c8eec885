#pragma once

#include <memory>

#include "ntb/calibrator_imp.h"

namespace ZDAL::NTB {

// A new implementation for calibrator `id`, or none for ID 5, IDs outside 1..11 and kinds
// without an implementation yet.
std::unique_ptr<CCalibratorImp> CreateCalibratorImp(int id);

}  // namespace ZDAL::NTB
