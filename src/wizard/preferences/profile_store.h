#pragma once

#include <cstdint>
#include <string>

#include "preferences/application_profile.h"

namespace wizard {

// The values that start-up, the main frame and the file dialog keep in the application
// profile: integers are stored as strings written "%d"; strings pass through.
class ProfileStore {
 public:
  explicit ProfileStore(const ApplicationProfile& profile) : profile_(profile) {}

  bool writeInt(const std::wstring& section, const std::wstring& name, int32_t value) const;
  // The default when the value is missing or empty; otherwise the string's leading number.
  int32_t readInt(const std::wstring& section, const std::wstring& name, int32_t defaultValue) const;
  bool writeString(const std::wstring& section, const std::wstring& name, const std::wstring& value) const;
  std::wstring readString(const std::wstring& section, const std::wstring& name,
                          const std::wstring& defaultValue) const;

 private:
  const ApplicationProfile& profile_;
};

}  // namespace wizard
