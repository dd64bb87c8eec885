#pragma once

#include <string>

namespace halvorn {

// A lock on the lock file beside the security store: exclusive while a change of users or
// groups is merged into the files and written, shared while the files are read, so that no
// writer works from a stale copy and no reader sees one file of a change without the other.
// The lock is an open-file-description lock (it conflicts between processes and between two
// objects of one process alike) and goes with the object. A holder that keeps the lock
// longer than the wait given is not waited for: the lock is then not held.
class pv_security_lock {
 public:
  enum kind { SHARED, EXCLUSIVE };

  // The lock file is created (mode 0600) when missing.
  pv_security_lock(const std::string& path, kind wanted, int waitMilliseconds = 30000);
  ~pv_security_lock();
  pv_security_lock(const pv_security_lock&) = delete;
  pv_security_lock& operator=(const pv_security_lock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace halvorn
