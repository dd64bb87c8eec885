#pragma once

#include <cstdint>
#include <string>

#include "zfl/zfl_exception.h"

namespace ZDAL::ZFL::GENERIC {

// The data-storage layer's error: a code of the form 0xC4000000 + n and up to five texts,
// all shown in the message.
class CDSSException : public CZflException {
public:
  CDSSException(uint32_t code, const std::string& m1 = std::string(), const std::string& m2 = std::string(),
                const std::string& m3 = std::string(), const std::string& m4 = std::string(),
                const std::string& m5 = std::string(), const std::string& source = std::string(),
                int32_t line = 0);

  uint32_t Code() const { return static_cast<uint32_t>(m_code); }
};

}  // namespace ZDAL::ZFL::GENERIC
