#include "eng/raxo_settings.h"

#include <cstring>

#include "platform/registry/key.h"

namespace raxoeng {

namespace {

const wchar_t* const kEngineKey = L"SOFTWARE\\Halvorn\\RAXO";
// The registry layer reports success as result 0.
const int32_t kRegistryOk = 0;

}  // namespace

bool RaxoSettings::queryDword(const wchar_t* name, uint32_t& value)
{
  registry::Key key;
  if (registry::Key::open(registry::Hive::LocalMachine, kEngineKey, key) != kRegistryOk) {
    return false;
  }
  uint32_t type = 0;
  uint8_t data[4] = {0, 0, 0, 0};
  uint32_t size = sizeof data;
  if (key.queryValue(name, &type, data, &size) != kRegistryOk) return false;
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
