#pragma once

#include "zodi/zodi_base_exception.h"

namespace ZODI {

// The content of the analysis is corrupt, unexpected or of another version.
class ZODIContentsException : public ZODIBaseException {
public:
  using ZODIBaseException::ZODIBaseException;
};

}  // namespace ZODI
