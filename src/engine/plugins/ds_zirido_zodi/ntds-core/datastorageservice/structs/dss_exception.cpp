/*
 * Builds the storage layer's error text once, at construction, while the base class is handed the
 * code unmasked.
 */
#include "ntds-core/datastorageservice/structs/dss_exception.h"

#include <cstdio>

namespace ZDAL::ZFL::GENERIC {

CDSSException::CDSSException(uint32_t code, const std::string& m1, const std::string& m2, const std::string& m3,
                             const std::string& m4, const std::string& m5, const std::string& source, int32_t line)
    : CZflException("CDSSException", static_cast<int32_t>(code), source, line)
{
  // Clears bits 9 to 15 and sets the 0xC4000000 prefix for display only: 0x212 is shown as
  // C4000012.
  const uint32_t shown = (code & ~uint32_t{0xFE00}) | 0xC4000000u;
  char head[32];
  std::snprintf(head, sizeof head, "code: %0X", shown);
  m_message = std::string(head) + ", m1: '" + m1 + "', m2: '" + m2 + "', m3: '" + m3 + "', m4: '" + m4 +
              "', m5: '" + m5 + "'";
}

}  // namespace ZDAL::ZFL::GENERIC
