#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "security/pv_security_tasks.h"

namespace halvorn {

class pv_errs;
class pv_security_lock;

// A session parameter whose name or value the session file cannot give back as its bytes:
// nothing is saved (the parameter name, shown with its controls escaped, and the reason).
constexpr int PV_ERR_SESSION_PARAM_NOT_SAVED = 284;

// The parameters of a login session, every value held as text under a name (names ordered
// byte-wise; names beginning with "_" are the session's reserved ones), and the permitted
// tasks of its user; with the session file "../sessions/<session id>" that keeps them
// between requests. The login session applies its own rules (validity, persistence, saving
// switched on) before it calls these.
//
// Session ids become file names only when they are usable (isUsableSessionId): an unusable
// id counts as one without a file, and saving under it fails with 4356.
class pv_session_params {
 public:
  // Typed values as texts: int and long "%d", time the decimal digits (seconds since 1970, 64
  // bits wide, so times past 2038 hold; files of 32-bit writers read the same), double "%f",
  // bool "true"/"false".
  void setString(const std::string& name, std::string value);
  void setInt(const std::string& name, int32_t value);
  void setTime(const std::string& name, int64_t seconds);
  void setDouble(const std::string& name, double value);
  void setBool(const std::string& name, bool value);

  // False for an absent name, with the out value emptied (0, 0.0, false); the time is the
  // exception: it also fails for a text without a number, and then leaves `value` as it was.
  bool getString(const std::string& name, std::string& value) const;
  // The leading number of the text, 0 when there is none ("12abc" gives 12).
  bool getInt(const std::string& name, int32_t& value) const;
  bool getTime(const std::string& name, int64_t& value) const;
  bool getDouble(const std::string& name, double& value) const;
  // True only for exactly "true".
  bool getBool(const std::string& name, bool& value) const;
  // False when the name was absent.
  bool clear(const std::string& name);
  const std::map<std::string, std::string>& getAll() const { return params_; }
  // Empties the map; the next rewrite of the file then writes this object's content whole.
  void clearAll();

  const pv_security_tasks& getPermittedTasks() const { return tasks_; }
  void setPermittedTasks(const pv_security_tasks& tasks);

  // Writes the session file (through a temporary file, so a failed save keeps the earlier
  // one) under the session file's lock; 4356 with the shortened id on failure, after the XML
  // layer's cause.
  bool saveToFile(pv_errs& errs, const std::string& sessionId) const;
  // A test made under the session file's lock just before the file is written or removed:
  // false leaves the file as it stands, and nothing is recorded (the security store's refresh
  // writes a session only while the store still bears the stamp that it read).
  using write_check = std::function<bool()>;
  // Writes the session file only while it exists, so that a session that was ended (its file
  // removed) is never brought back. Under an exclusive lock on the file, the parameters and
  // tasks that the file holds then take what this object changed since it was read (all of
  // this object's content when its map was emptied since), and the result is written and
  // becomes this object's content. 4356 when the file is gone or cannot be written; false
  // without an error when `stillCurrent` says no.
  bool rewriteFile(pv_errs& errs, const std::string& sessionId, const write_check& stillCurrent = nullptr);
  // Removes the session file under the same lock; false when there was none to remove, or
  // `stillCurrent` says no.
  static bool removeFile(const std::string& sessionId, const write_check& stillCurrent = nullptr);
  // Replaces the parameters (and, when the file holds them, the tasks) by the file's; 4378
  // when the file does not parse or validate or its tasks cannot be read, or is far larger
  // than any session (more than 4 MiB: refused unread). The result is
  // whether `errs` is valid afterwards.
  bool loadFromFile(pv_errs& errs, const std::string& sessionId);

  // Not empty, not "." or "..", at most 255 bytes, free of "/", "\" and control characters
  // (NUL included), and no leftover of a save (isSaveLeftover): a session is only a file whose
  // whole name is a session id.
  static bool isUsableSessionId(const std::string& sessionId);
  // Why the session file cannot hold `text` (a parameter's name or value) as its bytes, or
  // null when it can: it must be UTF-8 text without control characters other than the tab, the
  // line feed and the carriage return, and without the noncharacters U+FFFE and U+FFFF. A save of parameters of
  // which one is refused writes nothing (PV_ERR_SESSION_PARAM_NOT_SAVED, then 4356).
  static const char* textRefusal(const std::string& text);
  // Whether `name` is the temporary file of a save (platform/file/file_save.h) of a file of
  // the sessions folder: what a save cut short by the end of its process leaves.
  static bool isSaveLeftover(const std::string& name);
  // Removes the leftovers of saves from the sessions folder (FileSave::removeLeftovers: only
  // temporary files that no save holds and that bear a save's mark; a file that merely has
  // such a name stays), under the lock of every session file at once; a lock not had within
  // `waitMilliseconds` leaves them for the next time (no reader takes them for sessions). The
  // number removed.
  static int removeSaveLeftovers(int waitMilliseconds = 1000);
  static std::string filePath(const std::string& sessionId);

 private:
  // Writes the file under `lock` (the session's, held); a new file takes the owner, group and
  // mode of the store.
  bool writeFile(pv_errs& errs, const std::string& sessionId, const pv_security_lock& lock) const;
  void forgetChanges();

  std::map<std::string, std::string> params_;
  pv_security_tasks tasks_;
  // What changed since the file was read or written: names set and names removed, the tasks,
  // or everything (the map was emptied).
  std::set<std::string> setNames_;
  std::set<std::string> clearedNames_;
  bool tasksChanged_ = false;
  bool allChanged_ = false;
};

}  // namespace halvorn
