/*
 * Performs each registry edit at once through registry::Key, opening or creating the key for that
 * one call and keeping no handle between calls. Win32 codes pass through fromWin32 on the way out,
 * but ERROR_FILE_NOT_FOUND is singled out first: the deletions treat it as success and readString
 * turns it into S_FALSE.
 */
#include "platform/com/registry_writer.h"

#include "platform/registry/key.h"

#include <utility>
#include <vector>

namespace com {

namespace {
HRESULT fromWin32(LONG error) { return HRESULT_FROM_WIN32(static_cast<uint32_t>(error)); }
}  // namespace

HRESULT RegistryWriter::createKey(const std::wstring& keyPath) const {
  registry::Key key;
  return fromWin32(registry::Key::create(m_hive, keyPath, key));
}

HRESULT RegistryWriter::setString(const std::wstring& keyPath, const std::wstring& name,
                                  const std::wstring& value) const {
  registry::Key key;
  LONG error = registry::Key::create(m_hive, keyPath, key);
  if (error != ERROR_SUCCESS) return fromWin32(error);
  return fromWin32(key.setValue(name, registry::Value::string(value)));
}

HRESULT RegistryWriter::deleteTree(const std::wstring& keyPath) const {
  const LONG error = registry::Key::root(m_hive).deleteTree(keyPath);
  if (error == ERROR_FILE_NOT_FOUND) return S_OK;
  return fromWin32(error);
}

HRESULT RegistryWriter::deleteIfEmpty(const std::wstring& keyPath) const {
  registry::Key key;
  LONG error = registry::Key::open(m_hive, keyPath, key);
  if (error == ERROR_FILE_NOT_FOUND) return S_OK;
  if (error != ERROR_SUCCESS) return fromWin32(error);
  std::vector<std::wstring> subKeys;
  std::vector<std::pair<std::wstring, registry::Value>> values;
  // Both lists must be read before the decision: an enumeration error ends the call, so a key is
  // not deleted on partial knowledge.
  error = key.enumSubKeys(subKeys);
  if (error == ERROR_SUCCESS) error = key.enumValues(values);
  if (error != ERROR_SUCCESS) return fromWin32(error);
  if (!subKeys.empty() || !values.empty()) return S_OK;
  error = registry::Key::root(m_hive).deleteSubKey(keyPath);
  // The key may vanish between the open above and this deletion; the goal is then reached, so that
  // counts as success.
  return error == ERROR_FILE_NOT_FOUND ? S_OK : fromWin32(error);
}

HRESULT RegistryWriter::readString(const std::wstring& keyPath, const std::wstring& name,
                                   std::wstring& value) const {
  // Cleared first, so that a missing key does not leave the caller's old text in place.
  value.clear();
  registry::Key key;
  LONG error = registry::Key::open(m_hive, keyPath, key);
  if (error == ERROR_SUCCESS) error = key.queryString(name, value);
  if (error == ERROR_FILE_NOT_FOUND) return S_FALSE;
  return fromWin32(error);
}

}  // namespace com
