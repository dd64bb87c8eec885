// Reading back what a server module registered under HKEY_CLASSES_ROOT of the registry
// stand-in: one string value, whether a key exists, and the whole hive as text.
#pragma once

#include <string>

#include "platform/registry/key.h"

namespace regtest {

inline std::wstring readString(const std::wstring& path, const std::wstring& name = L"") {
  registry::Key key;
  std::wstring value;
  if (registry::Key::open(registry::Hive::ClassesRoot, path, key) != ERROR_SUCCESS) return L"<no key>";
  if (key.queryString(name, value) != ERROR_SUCCESS) return L"<no value>";
  return value;
}

inline bool exists(const std::wstring& path) {
  registry::Key key;
  return registry::Key::open(registry::Hive::ClassesRoot, path, key) == ERROR_SUCCESS;
}

inline std::string dump() {
  std::string text;
  registry::Key::root(registry::Hive::ClassesRoot).exportText(text);
  return text;
}

}  // namespace regtest
