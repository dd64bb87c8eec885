#include "core/pv_save_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "core/pv_filesource.h"
#include "platform/file/write_open.h"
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
  std::string folder;
  plat::file::splitPath(plat::file::resolvedPath(diskPath(path)), folder, stamp.name);
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) == 0) {
    stamp.placed = true;
    stamp.folderDevice = folderStatus.st_dev;
    stamp.folderInode = folderStatus.st_ino;
  }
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

bool pv_file_stamp::samePlaceAs(const pv_file_stamp& other) const {
  if (!taken || !other.taken) return false;
  if (path == other.path) return true;
  if (placed && other.placed && folderDevice == other.folderDevice && folderInode == other.folderInode &&
      name == other.name) {
    return true;
  }
  return exists && other.exists && device == other.device && inode == other.inode;
}

pv_save_guard::pv_save_guard(const std::string& path, const pv_file_stamp& asRead, pv_errs& errs)
    : path_(path) {
  const std::string target = plat::file::resolvedPath(diskPath(path));
  lock_ = std::make_unique<pv_security_lock>(target + ".lock", std::vector<std::string>{target},
                                             pv_security_lock::EXCLUSIVE);
  // Nothing is saved without the lock. A folder that is not there holds neither the lock file
  // nor the file: the save fails as its own open would (256).
  if (!lock_->held()) {
    const int error = lock_->error();
    if (error == ENOENT || error == ENOTDIR) {
      errno = error;
      errs.setErrorPlusErrno(256, path.c_str(), "w");
    } else {
      lock_->recordRefusal(errs, path);
    }
    return;
  }
  if (asRead.taken) {
    const pv_file_stamp now = pv_file_stamp::of(path);
    if (asRead.samePlaceAs(now) && !asRead.sameFileAs(now)) {
      errs.setError(PV_ERR_CHANGED_SINCE_READ, path.c_str());
      return;
    }
  }
  allowed_ = true;
}

// The lock file stays: it is permanent, so that every save locks the same file.
pv_save_guard::~pv_save_guard() = default;

pv_file_stamp pv_save_guard::written() const { return pv_file_stamp::of(path_); }

}  // namespace halvorn
