#pragma once

#include "zodi/zodi_base_exception.h"

namespace ZODI {

// A file or directory of the analysis is missing or cannot be used.
class ZODIFileException : public ZODIBaseException {
public:
  using ZODIBaseException::ZODIBaseException;
};

}  // namespace ZODI
