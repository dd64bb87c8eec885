#pragma once

#include <string>
#include <vector>

namespace halvorn {

// A lock on the lock file beside the security store: exclusive while a change of users or
// groups is merged into the files and written, shared while the files are read, so that no
// writer works from a stale copy and no reader sees one file of a change without the other.
// The lock is an open-file-description lock (it conflicts between processes and between two
// objects of one process alike) and goes with the object. A holder that keeps the lock
// longer than the wait given is not waited for: the lock is then not held.
//
// Whoever may write the store must be able to lock it, whichever account made the lock file
// first: the lock file carries the owner, group and read/write permissions of the first of
// `guardedFiles` that exists (owner-only, 0600, while none does). It gets them when it is
// made, and again whenever a process that may change them opens it and finds them differ
// (so a lock file left private by an earlier version follows the store at its owner's next
// use). Whatever of that the process may not change is left as it is.
class pv_security_lock {
 public:
  enum kind { SHARED, EXCLUSIVE };

  pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles, kind wanted,
                   int waitMilliseconds = 30000);
  ~pv_security_lock();
  pv_security_lock(const pv_security_lock&) = delete;
  pv_security_lock& operator=(const pv_security_lock&) = delete;

  bool held() const { return held_; }

 private:
  void open(const std::string& path, const std::vector<std::string>& guardedFiles, kind wanted);
  void take(kind wanted, int waitMilliseconds);

  int fd_ = -1;
  bool held_ = false;
};

}  // namespace halvorn
