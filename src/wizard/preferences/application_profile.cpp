/*
 * Stores typed values under the profile's root key for the current user. Each call opens or
 * creates its section anew and keeps no key between calls. The result code of a read then passes
 * through noteRead and that of a write through noteWrite, which settle the return value and record
 * the first real problem.
 */
#include "preferences/application_profile.h"

#include "pal/code_cvt.h"
#include "platform/registry/hive_store.h"
#include "platform/registry/key.h"

namespace wizard {

namespace {

constexpr registry::Hive kHive = registry::Hive::CurrentUser;

// The root needs its own case so that its path does not end in a backslash; "Addresses" gives
// kRootPath followed by "\Addresses".
std::wstring sectionPath(const std::wstring& section) {
  return section.empty() ? std::wstring(ApplicationProfile::kRootPath)
                         : std::wstring(ApplicationProfile::kRootPath) + L"\\" + section;
}

// Used by the reads, which therefore never create a section merely by asking for it.
LONG openSection(const std::wstring& section, registry::Key& key) {
  return registry::Key::open(kHive, sectionPath(section), key);
}

LONG createSection(const std::wstring& section, registry::Key& key) {
  return registry::Key::create(kHive, sectionPath(section), key);
}

}  // namespace

void ApplicationProfile::noteFailure(int32_t result) const {
  // Later failures are dropped until clearProblem(), so the message shown is the first one met.
  // The field is mutable because the const reads record into it.
  if (result == ERROR_SUCCESS || !problem_.empty()) return;
  problem_ = PAL::fromUtf8(registry::HiveStore::failureText(kHive, result));
}

bool ApplicationProfile::noteRead(int32_t result) const {
  if (result == ERROR_SUCCESS) return true;
  // A value that is not there, or is of another type or size, counts as absent: no failure.
  if (!registry::isAbsentValue(result)) noteFailure(result);
  return false;
}

bool ApplicationProfile::noteWrite(int32_t result) const {
  noteFailure(result);
  return result == ERROR_SUCCESS;
}

int32_t ApplicationProfile::getInt(const std::wstring& section, const std::wstring& name,
                                   int32_t defaultValue) const {
  registry::Key key;
  DWORD value = 0;
  LONG result = openSection(section, key);
  // The value is queried only once the section is open; otherwise the open's own code goes on to
  // noteRead.
  if (result == ERROR_SUCCESS) result = key.queryDword(name, value);
  return noteRead(result) ? static_cast<int32_t>(value) : defaultValue;
}

bool ApplicationProfile::writeInt(const std::wstring& section, const std::wstring& name, int32_t value) const {
  registry::Key key;
  LONG result = createSection(section, key);
  // Negative numbers survive the unsigned storage: -1 is written as 0xFFFFFFFF and getInt casts it
  // back to -1.
  if (result == ERROR_SUCCESS) result = key.setValue(name, registry::Value::dword(static_cast<DWORD>(value)));
  return noteWrite(result);
}

std::wstring ApplicationProfile::getString(const std::wstring& section, const std::wstring& name,
                                           const std::wstring& defaultValue) const {
  registry::Key key;
  std::wstring value;
  LONG result = openSection(section, key);
  if (result == ERROR_SUCCESS) result = key.queryString(name, value);
  return noteRead(result) ? value : defaultValue;
}

bool ApplicationProfile::writeString(const std::wstring& section, const std::wstring& name,
                                     const std::wstring& value) const {
  registry::Key key;
  LONG result = createSection(section, key);
  if (result == ERROR_SUCCESS) result = key.setValue(name, registry::Value::string(value));
  return noteWrite(result);
}

int32_t ApplicationProfile::valueCount(const std::wstring& section) const {
  registry::Key key;
  std::vector<std::pair<std::wstring, registry::Value>> values;
  LONG result = openSection(section, key);
  // Counts values of every type by listing them all, so the cost grows with the section.
  if (result == ERROR_SUCCESS) result = key.enumValues(values);
  return noteRead(result) ? static_cast<int32_t>(values.size()) : 0;
}

}  // namespace wizard
