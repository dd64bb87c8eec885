#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/key.h"

namespace ZDAL::AIDA {

// Root codes of the string functions: 1 current user, 2 classes root, 3 to 6 roots that this
// platform does not have, any other value the local machine.
enum RegistryRoot {
  kRootLocalMachine = 0,
  kRootCurrentUser = 1,
  kRootClassesRoot = 2,
  kRootPerformanceData = 3,
  kRootUsers = 4,
  kRootCurrentConfig = 5,
  kRootDynData = 6,
};

// One open key of the registry. Every operation returns true on success; a failure appends
// the registry's error code to the error list (1064 when an exception occurred).
class CRegistryHelper {
public:
  CRegistryHelper() = default;
  ~CRegistryHelper() { Close(); }
  CRegistryHelper(const CRegistryHelper&) = delete;
  CRegistryHelper& operator=(const CRegistryHelper&) = delete;

  // Connects to a root of the local machine; a remote machine, and the roots this platform
  // does not have, fail. Success clears the error list.
  bool Connect(int rootCode, const char* machine = nullptr);
  // Opens the key, creating it and its parents when missing; `created` tells whether it was new.
  bool CreateKey(const char* path, bool* created = nullptr);
  bool OpenKey(const char* path);
  // The value of the open key, type and data as stored.
  bool QueryValue(const char* name, registry::Value& out);
  // Sets a value of the open key; a null name is refused.
  bool SetValue(const char* name, const registry::Value& value);
  // The string value of the open key (up to its first zero, at most 2048 bytes); emptied on
  // failure.
  bool ReadString(const char* name, std::string& out);
  bool WriteString(const char* name, const std::string& text);
  void Close();

  const std::vector<uint32_t>& Errors() const { return m_errors; }
  registry::Hive Hive() const { return m_hive; }

private:
  bool fail(long code);

  bool m_connected = false;
  registry::Hive m_hive = registry::Hive::LocalMachine;
  registry::Key m_key;
  std::string m_path;
  std::vector<uint32_t> m_errors;
};

// The string value `name` of key `path` under the root; `defaultText` when it cannot be
// read, then written back when `writeDefault` is set (a failure of that is ignored). A root
// that cannot be connected is CZflSuppException 33; a hive that cannot be read (a damaged
// file) is raxoeng::RegistryFailure with the registry's message, not the default.
std::string ReadRegistryString(int rootCode, const std::string& path, const std::string& name,
                               const std::string& defaultText, bool writeDefault);
// Writes the string value, creating the key when missing: CZflSuppException 33 (connect), 34
// (create), 35 (open) or 37 (write).
void WriteRegistryString(int rootCode, const std::string& path, const std::string& name, const std::string& text);

}  // namespace ZDAL::AIDA
