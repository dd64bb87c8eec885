#include "core/pv_save_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "core/pv_filesource.h"
#include "security/pv_security_lock.h"

namespace halvorn {
namespace {

std::string diskPath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

pv_file_stamp pv_file_stamp::of(const std::string& path) {
  pv_file_stamp stamp;
  const int type = pv_filesource::getSourceType(path.c_str());
  if (path.empty() || type == 3 || type == 4) return stamp;
  stamp.taken = true;
  stamp.path = path;
  struct stat status {};
  if (::stat(diskPath(path).c_str(), &status) != 0) return stamp;
  stamp.exists = true;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  return stamp;
}

bool pv_file_stamp::sameFileAs(const pv_file_stamp& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

pv_save_guard::pv_save_guard(const std::string& path, const pv_file_stamp& asRead, pv_errs& errs)
    : path_(path) {
  const std::string target = diskPath(path);
  // The lock file is opened for writing and given the file's access: a symbolic link, a pipe
  // or anything else but a regular file in its place is not opened.
  struct stat standing {};
  if (::lstat((target + ".lock").c_str(), &standing) == 0 && !S_ISREG(standing.st_mode)) {
    errno = EPERM;
    errs.setErrorPlusErrno(PV_ERR_SAVE_NOT_LOCKED, path.c_str());
    return;
  }
  lock_ = std::make_unique<pv_security_lock>(target + ".lock", std::vector<std::string>{target},
                                             pv_security_lock::EXCLUSIVE);
  if (!lock_->held()) {
    // A lock file that stands is held by another save beyond the wait. One that could not
    // be made (a missing or closed folder) leaves the save to fail on its own open, with the
    // error that says why; the file is still compared.
    struct stat lockFile {};
    if (::lstat((target + ".lock").c_str(), &lockFile) == 0) {
      errs.setErrorPlusErrno(PV_ERR_SAVE_NOT_LOCKED, path.c_str());
      return;
    }
  }
  if (asRead.taken && asRead.path == path && !asRead.sameFileAs(pv_file_stamp::of(path))) {
    errs.setError(PV_ERR_CHANGED_SINCE_READ, path.c_str());
    return;
  }
  allowed_ = true;
}

// The lock file goes while the lock is held: a process waiting on it finds it removed once it
// has the lock and takes the lock on a new file (pv_security_lock), so no lock file stays
// beside the server's files.
pv_save_guard::~pv_save_guard() {
  if (lock_ && lock_->held()) ::unlink((diskPath(path_) + ".lock").c_str());
  lock_.reset();
}

pv_file_stamp pv_save_guard::written() const { return pv_file_stamp::of(path_); }

}  // namespace halvorn
