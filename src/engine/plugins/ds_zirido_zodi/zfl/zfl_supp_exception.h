#pragma once

#include "zfl/zfl_exception.h"

namespace ZDAL::ZFL::GENERIC {

// The message of a ZFL error code, completed with `extraText` where the code's text has a
// place for it.
std::string ZflErrorText(uint32_t code, const std::string& extraText);

// The ZFL's own errors: a ZFL error code whose message comes from `ZflErrorText`.
class CZflSuppException : public CZflException {
public:
  explicit CZflSuppException(uint32_t zflCode, const std::string& extraText = std::string(),
                             const std::string& file = std::string(), int32_t line = -1);

  uint32_t m_zflErrorCode;
};

}  // namespace ZDAL::ZFL::GENERIC
