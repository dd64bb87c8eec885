#pragma once
// The hive files on disk: where they are, reading them, and changing them safely.
//
// The folder is $HALVORN_REGISTRY_DIR, or ~/.config/halvorn/registry when that is unset or
// empty; it is looked up at every call, so a process (or test) may change it at any time. Hive
// <NAME> lives in "<NAME>.hive", with "<NAME>.lock" beside it. A missing folder or file is an
// empty hive.
//
// Every call looks at the file afresh, so changes by other processes are seen at once; a file
// version already read (same inode, size and times) is not parsed again. A change
// holds an exclusive OFD lock on the lock file from reading to renaming (so changes by threads
// and processes are serialised and none is lost), writes the new text to a temporary file in the
// same folder, syncs it, renames it over the hive and syncs the folder; a failure at any step
// leaves the old file whole (a temporary file left by a writer that died is removed by the next
// writer). Readers need no lock, as the rename replaces the file at once.
//
// Results are Win32 error codes: ERROR_SUCCESS; ERROR_REGISTRY_CORRUPT for a hive file that
// cannot be read as a hive (and a change to such a hive is refused, leaving the file as it is);
// ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT (a read-only medium), ERROR_PATH_NOT_FOUND,
// ERROR_DISK_FULL or ERROR_REGISTRY_IO_FAILED when the file system refuses.

#include "platform/registry/hive.h"
#include "platform/registry/key_node.h"
#include "platform/win/win_types.h"

#include <functional>
#include <memory>
#include <string>

namespace registry {

class HiveStore {
 public:
  // The registry folder (without a trailing slash). ERROR_PATH_NOT_FOUND when neither
  // HALVORN_REGISTRY_DIR nor HOME is set.
  static LONG directory(std::string& out);

  // The path of a hive's file.
  static LONG filePath(Hive hive, std::string& out);

  // The hive as it is now, shared and read-only (an empty tree for a missing file). On
  // ERROR_REGISTRY_CORRUPT, `message`
  // (when given) says which file and what is wrong, e.g. "registry hive /x/HKEY_CURRENT_USER.hive
  // is corrupt: line 3: unterminated string".
  static LONG load(Hive hive, std::shared_ptr<const detail::KeyNode>& root,
                   std::string* message = nullptr);

  // What a failed call on `hive` that gave `result` means, for a person: for
  // ERROR_REGISTRY_CORRUPT the store's own message (which file, which line, what is wrong, as
  // `load` gives it); otherwise "registry hive <file>: " and the system's text of the code.
  // Empty for ERROR_SUCCESS.
  static std::string failureText(Hive hive, LONG result);

  // Reads the hive under the lock, lets `change` alter it, and writes it back when `change`
  // returns ERROR_SUCCESS and the text differs from the file's. Other results of `change` are
  // returned and nothing is written.
  static LONG update(Hive hive, const std::function<LONG(detail::KeyNode&)>& change);
};

}  // namespace registry
