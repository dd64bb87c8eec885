#pragma once
// Small helpers over the registry stand-in for registration code: every failure becomes an
// HRESULT (HRESULT_FROM_WIN32 of the Win32 code).

#include "platform/registry/hive.h"
#include "platform/win/win_types.h"

#include <string>

namespace com {

class RegistryWriter {
 public:
  explicit RegistryWriter(registry::Hive hive) : m_hive(hive) {}

  // Creates the key (and its parents) and, when `name` is given, sets the string value.
  HRESULT setString(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value) const;
  HRESULT createKey(const std::wstring& keyPath) const;
  // Deletes the key and everything below it; a missing key is no failure.
  HRESULT deleteTree(const std::wstring& keyPath) const;
  // Deletes the key when it has neither subkeys nor values; a missing key is no failure.
  HRESULT deleteIfEmpty(const std::wstring& keyPath) const;
  // Reads a string value; S_FALSE (and empty) when the key or value is missing.
  HRESULT readString(const std::wstring& keyPath, const std::wstring& name, std::wstring& value) const;

 private:
  registry::Hive m_hive;
};

}  // namespace com
