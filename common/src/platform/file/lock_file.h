#pragma once
// The one lock of the files the system writes.
//
// Contract:
// - A lock file is permanent: made once (by the one open, O_EXCL, given its owner and mode
//   through its descriptor by `onCreate` only when this very open made it), it holds no
//   content and is never removed, renamed or replaced while the system runs. Never lock a
//   file that saves rename over: its inode leaves the path, and a second locker would take
//   another inode.
// - The lock is an open-file-description lock (F_OFD_SETLKW): it conflicts between processes
//   and between two objects of one process alike, and goes when the object goes. `range`
//   picks the byte range locked (one lock file may guard many files, one byte each); the
//   whole file by default.
// - A busy lock is waited for in the kernel's own queue, as F_OFD_SETLKW waits, so a waiter is
//   never overtaken by polling; the wait is bounded: past `wait` the lock is not held and
//   error() is ETIMEDOUT. A wait of zero only tries: a busy lock gives EAGAIN at once.
// - A lock file that cannot be opened, or is not a regular file (a symbolic link, a folder, a
//   named pipe), is not locked: held() is false and error() tells why (refusalReason of
//   write_open.h, or the operating system's error). The caller then refuses its save with that
//   reason: nothing is ever saved without the lock.
// - A shared lock is taken through a read-only descriptor when the account may read but not
//   write the lock file (or the file system is mounted read-only); such a lock file is never
//   made. A lock file that is not there and that this account cannot make (a folder it may
//   not write, a read-only file system) gives the error of the make (EACCES, EROFS).

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/file/write_open.h"

namespace plat {
namespace file {

class LockFile {
 public:
  enum Kind { Shared, Exclusive };
  struct Options {
    mode_t mode = 0600;                    // of a lock file made here (less the umask)
    std::function<void(int fd)> onCreate;  // handed a lock file made here, before it is locked
    std::chrono::milliseconds wait{30000};
    off_t rangeStart = 0;                  // the byte range locked; length 0: to the end
    off_t rangeLength = 0;
  };

  LockFile(const Folder& folder, const std::string& name, Kind kind, const Options& options);
  LockFile(const std::string& path, Kind kind, const Options& options);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  bool held() const { return held_; }
  // Why the lock is not held: ETIMEDOUT when the wait ran out, else the open's error.
  int error() const { return error_; }
  // error() as a phrase, for the caller's message.
  std::string reason() const;

 private:
  void lock(const Folder& folder, const std::string& name, Kind kind, const Options& options);

  int fd_ = -1;
  bool held_ = false;
  int error_ = 0;
};

}  // namespace file
}  // namespace plat
