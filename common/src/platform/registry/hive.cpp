#include "platform/registry/hive.h"

namespace registry {

const char* hiveName(Hive hive) {
  switch (hive) {
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
  }
  return "HKEY_UNKNOWN";
}

}  // namespace registry
