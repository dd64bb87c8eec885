#pragma once

#include "ntb/ntb_base_exception.h"

namespace ZDAL::NTB {

// A failure while reading or writing the text form of calibration objects (codes 1100 to 1104).
class CNTBSerializeException : public CNTBBaseException {
public:
  using CNTBBaseException::CNTBBaseException;
};

}  // namespace ZDAL::NTB
