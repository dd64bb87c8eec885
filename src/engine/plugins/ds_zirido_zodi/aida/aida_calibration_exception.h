#pragma once

#include "aida/aida_base_exception.h"

namespace ZDAL::AIDA {

// A calibration failure; the two integers are given by the thrower (calibrator id and
// calibration status where a calibrator is concerned).
class CAIDACalibrationException : public AidaExceptionWithIntegers<CAIDABaseException, CAIDACalibrationException> {
public:
  using AidaExceptionWithIntegers::AidaExceptionWithIntegers;
};

}  // namespace ZDAL::AIDA
