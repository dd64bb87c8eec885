/*
 * Converts between typed preference values and the entries of the application profile. Each read
 * takes the caller's variable as both the default and the result, so callers set their defaults
 * first and then load over them. Lists differ: their entries are appended to what the vector
 * already holds.
 */
#include "preferences/preference_values.h"

#include <algorithm>

#include "pal/fixed_point_text.h"
#include "app/leading_number.h"
#include "pal/code_cvt.h"
#include "app/wizard_text.h"

namespace wizard {

void PreferenceValues::readFlag(const std::wstring& section, const std::wstring& name, int32_t& value) const {
  // The current value goes in as the default text, so an absent entry keeps its meaning but is
  // normalised: 5 becomes "TRUE" and comes back as 1.
  const std::wstring current = value != 0 ? L"TRUE" : L"FALSE";
  value = asciiLower(profile_.getString(section, name, current)) == L"true" ? 1 : 0;
}

void PreferenceValues::writeFlag(const std::wstring& section, const std::wstring& name, int32_t value) const {
  profile_.writeString(section, name, value != 0 ? L"TRUE" : L"FALSE");
}

void PreferenceValues::readDouble(const std::wstring& section, const std::wstring& name, double& value) const {
  const std::wstring text = profile_.getString(section, name, L"");
  // Empty text stands for an absent entry and leaves the value alone.
  if (text.empty()) return;
  value = leadingDouble(text);
}

void PreferenceValues::writeDouble(const std::wstring& section, const std::wstring& name, double value) const {
  // Three decimals are kept, so 0.0004 is stored as "0.000" and reads back as 0.
  profile_.writeString(section, name, PAL::fromUtf8(PAL::formatFixed(value, 3)));
}

void PreferenceValues::readInt(const std::wstring& section, const std::wstring& name, int32_t& value) const {
  value = profile_.getInt(section, name, value);
}

void PreferenceValues::writeInt(const std::wstring& section, const std::wstring& name, int32_t value) const {
  profile_.writeInt(section, name, value);
}

void PreferenceValues::readText(const std::wstring& section, const std::wstring& name, std::wstring& value) const {
  value = profile_.getString(section, name, value);
}

void PreferenceValues::writeText(const std::wstring& section, const std::wstring& name,
                                 const std::wstring& value) const {
  profile_.writeString(section, name, value);
}

void PreferenceValues::readList(const std::wstring& section, const std::wstring& name,
                                std::vector<std::wstring>& values) const {
  // The smaller number wins: a stored count of 1000000 in a section with 4 values gives 4 lookups.
  // A negative count gives none.
  const int32_t count = std::min(profile_.getInt(section, name, 0), profile_.valueCount(section));
  for (int32_t index = 0; index < count; ++index) {
    std::wstring entry = profile_.getString(section, name + std::to_wstring(index), L"");
    // Empty or missing entries are skipped, so later ones move up and positions may differ from
    // the stored numbers.
    if (!entry.empty()) values.push_back(std::move(entry));
  }
}

void PreferenceValues::writeList(const std::wstring& section, const std::wstring& name,
                                 const std::vector<std::wstring>& values) const {
  // The new count hides older entries: after a list of 5 is replaced by one of 2, reading stops
  // after entry 1.
  profile_.writeInt(section, name, static_cast<int32_t>(values.size()));
  for (std::size_t index = 0; index < values.size(); ++index) {
    profile_.writeString(section, name + std::to_wstring(index), values[index]);
  }
}

}  // namespace wizard
