/*
 * Reads 32-bit settings from one fixed key in the local machine hive of the registry. queryDword
 * does the reading, and dwordOr replaces a failed read with the caller's fallback.
 */
#include "eng/raxo_settings.h"

#include <cstring>

#include "ds/registry_failure.h"
#include "platform/registry/key.h"

namespace raxoeng {

namespace {

const wchar_t* const kEngineKey = L"SOFTWARE\\Halvorn\\RAXO";
const registry::Hive kHive = registry::Hive::LocalMachine;
const char* const kSource = "raxo_settings";

}  // namespace

bool RaxoSettings::queryDword(const wchar_t* name, uint32_t& value)
{
  registry::Key key;
  if (!registryReadSucceeded(kHive, registry::Key::open(kHive, kEngineKey, key), __LINE__, kSource)) return false;
  uint32_t type = 0;
  uint8_t data[4] = {0, 0, 0, 0};
  uint32_t size = sizeof data;
  if (!registryReadSucceeded(kHive, key.queryValue(name, &type, data, &size), __LINE__, kSource)) return false;
  // Another type or length counts as a failed read; value is written only after this test.
  if (type != static_cast<uint32_t>(registry::ValueType::Dword) || size != sizeof data) return false;
  std::memcpy(&value, data, sizeof value);
  return true;
}

uint32_t RaxoSettings::dwordOr(const wchar_t* name, uint32_t fallback)
{
  uint32_t value = fallback;
  return queryDword(name, value) ? value : fallback;
}

}  // namespace raxoeng
