#pragma once
// registry::Key: a handle to a key of a hive, in place of HKEY and the Reg* functions.
//
// Contract for every operation below:
// - Results are Win32 error codes (LONG) as the matching Reg* function reports them; nothing
//   throws except std::bad_alloc. ERROR_SUCCESS on success.
// - A Key is a hive and a path; it holds no file open. Every call reads the hive file afresh
//   (see HiveStore), so it sees what other processes wrote; every change is one atomic,
//   locked rewrite of the hive file. A key deleted since it was opened gives ERROR_KEY_DELETED.
//   A default-constructed Key gives ERROR_INVALID_HANDLE.
// - Paths are names joined by "\"; "" is the key itself; one trailing "\" is allowed; an empty
//   name inside a path (a leading "\" or "\\") gives ERROR_BAD_PATHNAME; keys nest at most 512
//   deep (ERROR_INVALID_PARAMETER beyond). Key and value names compare case-insensitively and
//   keep the case they were first created with. The default value is the value named "".
//   Names are UTF-16 code units; a wchar_t above 0xFFFF in a name gives ERROR_INVALID_PARAMETER.
// - Missing keys and values give ERROR_FILE_NOT_FOUND. A hive file that cannot be read gives
//   ERROR_REGISTRY_CORRUPT (HiveStore::load tells what is wrong) and is never overwritten.
// - Enumerations are sorted by name, case-insensitively.
// - Key handles may be used from any thread; calls are serialised by the store's file lock.

#include "platform/registry/hive.h"
#include "platform/registry/value.h"
#include "platform/win/win_types.h"

#include <string>
#include <utility>
#include <vector>

namespace registry {

class Key {
 public:
  Key() = default;

  // The root key of a hive (always there).
  static Key root(Hive hive);
  // RegOpenKeyEx on a hive root.
  static LONG open(Hive hive, const std::wstring& path, Key& out);
  // RegCreateKeyEx on a hive root: opens the key, creating it and any missing parents.
  static LONG create(Hive hive, const std::wstring& path, Key& out, bool* created = nullptr);

  bool valid() const { return valid_; }
  Hive hive() const { return hive_; }
  // The path from the hive root, in the case the keys were created with ("" for the root).
  std::wstring path() const;

  LONG openSubKey(const std::wstring& subPath, Key& out) const;
  // *created (when given) tells whether the last key of the path was new.
  LONG createSubKey(const std::wstring& subPath, Key& out, bool* created = nullptr) const;

  // RegQueryValueEx: fills *type and the data. With data null, *size receives the data size.
  // With data given, *size is the buffer size in bytes; a buffer too small gives
  // ERROR_MORE_DATA and the size needed in *size (nothing copied); otherwise *size receives the
  // size copied. data without size gives ERROR_INVALID_PARAMETER. type and size may be null.
  LONG queryValue(const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) const;
  LONG queryValue(const std::wstring& name, Value& out) const;
  // Typed reads: ERROR_UNSUPPORTED_TYPE when the value has another type; ERROR_INVALID_DATA when
  // a DWORD/QWORD has the wrong size. queryString accepts String and ExpandString (unexpanded).
  LONG queryDword(const std::wstring& name, DWORD& out) const;
  LONG queryQword(const std::wstring& name, ULONGLONG& out) const;
  LONG queryString(const std::wstring& name, std::wstring& out) const;
  LONG queryMultiString(const std::wstring& name, std::vector<std::wstring>& out) const;

  // RegSetValueEx: adds the value or replaces an existing one's type and data.
  LONG setValue(const std::wstring& name, const Value& value) const;
  // RegDeleteValue.
  LONG deleteValue(const std::wstring& name) const;

  // RegDeleteKey: deletes the key at subPath ("" = this key), which must have no subkeys
  // (ERROR_ACCESS_DENIED otherwise, as on Windows); a hive root cannot be deleted
  // (ERROR_ACCESS_DENIED).
  LONG deleteSubKey(const std::wstring& subPath) const;
  // RegDeleteTree: with a subPath, deletes that key and everything below it; with "", deletes
  // every value and subkey of this key but keeps the key.
  LONG deleteTree(const std::wstring& subPath) const;

  // Names of the direct subkeys.
  LONG enumSubKeys(std::vector<std::wstring>& names) const;
  // Names and values of this key's values.
  LONG enumValues(std::vector<std::pair<std::wstring, Value>>& values) const;

  // A dump of this key and everything below it in the hive text format (see
  // hive_text_writer.h), paths given from the hive root: equal subtrees give equal text.
  LONG exportText(std::string& out) const;

 private:
  Key(Hive hive, std::vector<std::wstring> names) : valid_(true), hive_(hive), names_(std::move(names)) {}

  bool valid_ = false;
  Hive hive_ = Hive::CurrentUser;
  std::vector<std::wstring> names_;
};

// True when a read's `result` says that no value of the kind asked for is there: the key or value
// is absent, has another type, or has another size (ERROR_FILE_NOT_FOUND, ERROR_UNSUPPORTED_TYPE,
// ERROR_INVALID_DATA, ERROR_MORE_DATA). A caller then takes its default; any other failure means
// the registry itself could not be read and is to be reported, not hidden behind a default.
inline bool isAbsentValue(LONG result) {
  return result == ERROR_FILE_NOT_FOUND || result == ERROR_UNSUPPORTED_TYPE || result == ERROR_INVALID_DATA ||
         result == ERROR_MORE_DATA;
}

}  // namespace registry
