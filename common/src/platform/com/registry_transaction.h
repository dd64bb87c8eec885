#pragma once
// com::RegistryTransaction: changes to one hive of the registry stand-in collected in order and
// applied by commit() as one atomic rewrite of the hive file, so that a registration either
// lands whole or not at all (and hundreds of keys cost one write). Paths are key names joined
// by '\'. commit() returns the Win32 failure as an HRESULT.

#include "platform/registry/hive.h"
#include "platform/win/win_types.h"

#include <functional>
#include <string>
#include <vector>

namespace registry::detail {
class KeyNode;
}

namespace com {

class RegistryTransaction {
 public:
  explicit RegistryTransaction(registry::Hive hive) : m_hive(hive) {}

  // Creates the key and its parents; sets the string value `name` ("" = the default value).
  void setString(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value);
  void createKey(const std::wstring& keyPath);
  // Deletes the key with everything below it; a missing key is no failure.
  void deleteTree(const std::wstring& keyPath);
  // Deletes the key when it holds neither subkeys nor values.
  void deleteIfEmpty(const std::wstring& keyPath);

  HRESULT commit();

  // Reads a string value now (outside the transaction); S_FALSE and empty when missing.
  static HRESULT readString(registry::Hive hive, const std::wstring& keyPath, const std::wstring& name,
                            std::wstring& value);
  // As readString, for a value that must be there: a missing key or value, an empty text or
  // one of another type gives `absent`; a registry that cannot be read (a damaged hive) keeps
  // its own HRESULT, so that it is not taken for a missing registration.
  static HRESULT readRequiredString(registry::Hive hive, const std::wstring& keyPath, const std::wstring& name,
                                    std::wstring& value, HRESULT absent);

 private:
  registry::Hive m_hive;
  std::vector<std::function<void(registry::detail::KeyNode&)>> m_changes;
};

}  // namespace com
