/*
 * Stores integers and strings in the profile, with integers as decimal text. PreferenceValues
 * writes integers through the profile's integer call instead, so an entry should be read with the
 * class that wrote it.
 */
#include "preferences/profile_store.h"

#include <cstdlib>

namespace wizard {

bool ProfileStore::writeInt(const std::wstring& section, const std::wstring& name, int32_t value) const {
  return profile_.writeString(section, name, std::to_wstring(value));
}

int32_t ProfileStore::readInt(const std::wstring& section, const std::wstring& name, int32_t defaultValue) const {
  const std::wstring text = profile_.getString(section, name, std::wstring());
  if (text.empty()) return defaultValue;
  // Parsing stops at the first non-digit: "42px" gives 42, and text without a leading number gives
  // 0, not the default.
  return static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
}

bool ProfileStore::writeString(const std::wstring& section, const std::wstring& name,
                               const std::wstring& value) const {
  return profile_.writeString(section, name, value);
}

std::wstring ProfileStore::readString(const std::wstring& section, const std::wstring& name,
                                      const std::wstring& defaultValue) const {
  return profile_.getString(section, name, defaultValue);
}

}  // namespace wizard
