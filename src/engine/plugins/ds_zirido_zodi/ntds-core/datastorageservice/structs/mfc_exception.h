#pragma once

#include <string>

#include "ntds-core/datastorageservice/structs/file_error.h"
#include "zfl/zfl_exception.h"

namespace ZDAL::ZFL::GENERIC {

// Wraps a file-layer failure: code -1 and the failure's own text as message.
class CMFCException : public CZflException {
public:
  CMFCException(const CFileError* error, const std::string& source = std::string(), int32_t line = 0);
};

}  // namespace ZDAL::ZFL::GENERIC
