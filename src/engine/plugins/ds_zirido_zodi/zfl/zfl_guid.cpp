/*
 * Wraps the win GUID functions, turning their braced text into the plain lower-case form and
 * failed conversions into GuidGenerationException.
 */
#include "zfl/zfl_guid.h"

#include <cctype>

#include "zfl/zfl_base_exception.h"

namespace ZDAL::ZFL::GENERIC {

void ZflGuid::CreateNil(GUID& guid)
{
  guid = GUID_NULL;
}

void ZflGuid::Create(GUID& guid)
{
  CreateNil(guid);
  guid = win::newGuid();
}

void ZflGuid::FromString(GUID& guid, const std::string& text)
{
  GUID parsed = GUID_NULL;
  // The length test turns away the 38-character braced form; parsing into a local leaves the
  // target as it was on failure.
  if (text.size() != 36 || !win::parseGuid(text, parsed)) throw GuidGenerationException();
  guid = parsed;
}

std::string ZflGuid::ToString(const GUID& guid)
{
  const std::string braced = win::formatGuid(guid);
  if (braced.size() != 38) throw GuidGenerationException();
  // Drops the brace at each end: 38 - 2 = 36 characters.
  std::string text = braced.substr(1, 36);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ZflGuid::Equal(const GUID& a, const GUID& b)
{
  return a == b;
}

bool ZflGuid::Less(const GUID& a, const GUID& b)
{
  return a < b;
}

bool ZflGuid::IsNotNil(const GUID& guid)
{
  return guid != GUID_NULL;
}

void ZflGuid::Assign(GUID& target, const GUID& source)
{
  target = source;
}

}  // namespace ZDAL::ZFL::GENERIC
