#include "preferences/application_profile.h"

#include "platform/registry/key.h"

namespace wizard {

namespace {

std::wstring sectionPath(const std::wstring& section) {
  return section.empty() ? std::wstring(ApplicationProfile::kRootPath)
                         : std::wstring(ApplicationProfile::kRootPath) + L"\\" + section;
}

bool openSection(const std::wstring& section, registry::Key& key) {
  return registry::Key::open(registry::Hive::CurrentUser, sectionPath(section), key) == ERROR_SUCCESS;
}

bool createSection(const std::wstring& section, registry::Key& key) {
  return registry::Key::create(registry::Hive::CurrentUser, sectionPath(section), key) == ERROR_SUCCESS;
}

}  // namespace

int32_t ApplicationProfile::getInt(const std::wstring& section, const std::wstring& name,
                                   int32_t defaultValue) const {
  registry::Key key;
  DWORD value = 0;
  if (!openSection(section, key) || key.queryDword(name, value) != ERROR_SUCCESS) return defaultValue;
  return static_cast<int32_t>(value);
}

bool ApplicationProfile::writeInt(const std::wstring& section, const std::wstring& name, int32_t value) const {
  registry::Key key;
  if (!createSection(section, key)) return false;
  return key.setValue(name, registry::Value::dword(static_cast<DWORD>(value))) == ERROR_SUCCESS;
}

std::wstring ApplicationProfile::getString(const std::wstring& section, const std::wstring& name,
                                           const std::wstring& defaultValue) const {
  registry::Key key;
  std::wstring value;
  if (!openSection(section, key) || key.queryString(name, value) != ERROR_SUCCESS) return defaultValue;
  return value;
}

bool ApplicationProfile::writeString(const std::wstring& section, const std::wstring& name,
                                     const std::wstring& value) const {
  registry::Key key;
  if (!createSection(section, key)) return false;
  return key.setValue(name, registry::Value::string(value)) == ERROR_SUCCESS;
}

int32_t ApplicationProfile::valueCount(const std::wstring& section) const {
  registry::Key key;
  std::vector<std::pair<std::wstring, registry::Value>> values;
  if (!openSection(section, key) || key.enumValues(values) != ERROR_SUCCESS) return 0;
  return static_cast<int32_t>(values.size());
}

}  // namespace wizard
