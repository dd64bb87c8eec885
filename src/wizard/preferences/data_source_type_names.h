#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace wizard {

// Data-source type numbers and their display names, which also name the profile subkeys of
// each type's processing preferences. Filled at start-up by `fillDefaults`.
class DataSourceTypeNames {
 public:
  static constexpr int32_t kAll = 0xFFFF;

  // Enters the table's fixed names in their order.
  void fillDefaults();
  // Adds a name; a number already present keeps its first name.
  void insert(int32_t type, const std::wstring& name);
  // The name of a type; a type without one is entered with an empty name.
  const std::wstring& name(int32_t type) const;
  // Whether a type whose name equals `name` ignoring case exists; its number goes to `type`.
  bool findByName(const std::wstring& name, int32_t& type) const;

 private:
  mutable std::map<int32_t, std::wstring> names_;  // look-ups enter unnamed types
};

}  // namespace wizard
