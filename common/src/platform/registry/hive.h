#pragma once
// The hives the system uses. Each is its own file, named after the hive, in the registry folder.

namespace registry {

enum class Hive {
  LocalMachine,   // HKEY_LOCAL_MACHINE
  CurrentUser,    // HKEY_CURRENT_USER
  ClassesRoot,    // HKEY_CLASSES_ROOT, a hive of its own here
};

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER" or "HKEY_CLASSES_ROOT".
const char* hiveName(Hive hive);

}  // namespace registry
