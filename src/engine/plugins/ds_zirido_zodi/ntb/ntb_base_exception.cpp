/*
 * Maps an exception's code to a fixed text; the texts are string literals, so the returned pointer
 * stays valid after the exception is gone.
 */
#include "ntb/ntb_base_exception.h"

namespace ZDAL::NTB {

const char* CNTBBaseException::what() const noexcept
{
  switch (m_code) {
    case 1100: return "General Serialize Exception";
    case 1101: return "HPC read: string incomplete";
    case 1102: return "Calibrator read: string incomplete";
    case 1103: return "CalibConstant read: string incomplete";
    case 1104: return "VectorDouble read: string incomplete";
    default: return "Default NTB Exception";
  }
}

}  // namespace ZDAL::NTB
