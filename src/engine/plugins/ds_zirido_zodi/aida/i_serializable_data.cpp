/*
 * Turns type GUID text into a GUID, starting from a zeroed value.
 */
#include "aida/i_serializable_data.h"

#include "zfl/zfl_guid.h"

namespace ZDAL::AIDA {

GUID TypeGuidFromText(const std::string& text)
{
  GUID guid{};
  ZFL::GENERIC::ZflGuid::FromString(guid, text);
  return guid;
}

}  // namespace ZDAL::AIDA
