#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace halvorn {

// A lock on the lock file beside the security store: exclusive while a change of users,
// groups or options is merged into the files and written, shared while the files are read, so
// that no writer works from a stale copy and no reader sees one file of a change without the
// other. The lock is an open-file-description lock (it conflicts between processes and between
// two objects of one process alike) and goes with the object. A holder that keeps the lock
// longer than the wait given is not waited for: the lock is then not held.
//
// Whoever may write the store must be able to lock it, whichever account made the lock file
// first: the lock file carries the owner, group and read/write permissions of the first of
// `guardedFiles` that exists (owner-only, 0600, while none does). It gets them when it is
// made, and only then: a file that is there keeps its own. The lock file is opened at its
// path only (never through a symbolic link) and only when it is a regular file of one name.
// An account that may write the store's folder but finds the lock file too narrow to open
// (made private before the store was shared), or finds something else at its path, puts a
// new lock file with the store's access in its place and waits until no process holds the
// old one. Every lock taken is checked to be
// on the file that stands at the path, and taken again on that file when it was replaced.
//
// The second form locks an existing file itself (a session file) exclusively, and never makes
// one: it is not held when there is no such file, or when the file was removed while waiting.
class pv_security_lock {
 public:
  enum kind { SHARED, EXCLUSIVE };
  struct existing_file {};

  pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles, kind wanted,
                   int waitMilliseconds = 30000);
  pv_security_lock(existing_file, const std::string& path, int waitMilliseconds = 30000);
  ~pv_security_lock();
  pv_security_lock(const pv_security_lock&) = delete;
  pv_security_lock& operator=(const pv_security_lock&) = delete;

  bool held() const { return held_; }

 private:
  using deadline = std::chrono::steady_clock::time_point;
  void open();
  void take(deadline until);
  bool replaceNarrowLock(deadline until);
  bool standsAtPath() const;
  void close();

  std::string path_;
  std::vector<std::string> guardedFiles_;
  kind wanted_ = EXCLUSIVE;
  bool create_ = true;
  int fd_ = -1;
  bool held_ = false;
  bool notLockFile_ = false;  // the path holds something that is no regular file of one name
};

}  // namespace halvorn
