#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preferences/application_profile.h"

namespace wizard {

// The typed values of the wizard's preferences in the application profile, one rule per type:
// flags are "TRUE" or "FALSE", doubles "%.3f" strings, integers double words, texts strings,
// lists a double-word count under the list's name plus one string per entry named "<name><i>".
// Reads keep the current value when the stored one is absent or cannot be read; a failure of
// the registry itself is kept by the profile (ApplicationProfile::problem) for the caller.
class PreferenceValues {
 public:
  explicit PreferenceValues(const ApplicationProfile& profile) : profile_(profile) {}

  // "TRUE" ignoring case gives 1, any other stored text 0.
  void readFlag(const std::wstring& section, const std::wstring& name, int32_t& value) const;
  void writeFlag(const std::wstring& section, const std::wstring& name, int32_t value) const;
  // A non-empty text is read as the number it starts with (0.0 when it starts with none).
  void readDouble(const std::wstring& section, const std::wstring& name, double& value) const;
  void writeDouble(const std::wstring& section, const std::wstring& name, double value) const;
  void readInt(const std::wstring& section, const std::wstring& name, int32_t& value) const;
  void writeInt(const std::wstring& section, const std::wstring& name, int32_t value) const;
  void readText(const std::wstring& section, const std::wstring& name, std::wstring& value) const;
  void writeText(const std::wstring& section, const std::wstring& name, const std::wstring& value) const;
  // Appends the non-empty stored entries to `values`. A stored count is outside input: at most
  // as many entries are looked at as the section holds values, so a corrupted count stays cheap.
  void readList(const std::wstring& section, const std::wstring& name, std::vector<std::wstring>& values) const;
  // Writes the count and the entries; entries beyond the new count stay stored.
  void writeList(const std::wstring& section, const std::wstring& name, const std::vector<std::wstring>& values) const;

 private:
  const ApplicationProfile& profile_;
};

}  // namespace wizard
