#include "core/pv_save_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "core/pv_filesource.h"
#include "core/pv_open_config_file.h"
#include "core/pv_save_place.h"
#include "platform/file/lock_file.h"
#include "platform/file/write_open.h"
#include "security/pv_security_lock.h"

namespace halvorn {
namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

pv_file_stamp pv_file_stamp::of(const std::string& path) {
  pv_file_stamp stamp;
  const int type = pv_filesource::getSourceType(path.c_str());
  if (path.empty() || type == 3 || type == 4) return stamp;
  stamp.taken = true;
  stamp.path = path;
  std::string folder;
  plat::file::splitPath(plat::file::resolvedPath(path), folder, stamp.name);
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) == 0) {
    stamp.placed = true;
    stamp.folderDevice = folderStatus.st_dev;
    stamp.folderInode = folderStatus.st_ino;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) stamp.take(status);
  return stamp;
}

pv_file_stamp pv_file_stamp::at(const pv_save_place& place) {
  pv_file_stamp stamp;
  stamp.taken = true;
  stamp.path = place.path();
  stamp.name = place.name();
  struct stat folderStatus {};
  if (place.folder().status(folderStatus)) {
    stamp.placed = true;
    stamp.folderDevice = folderStatus.st_dev;
    stamp.folderInode = folderStatus.st_ino;
  }
  struct stat status {};
  if (place.status(status)) stamp.take(status);
  return stamp;
}

void pv_file_stamp::take(const struct stat& status) {
  exists = true;
  device = status.st_dev;
  inode = status.st_ino;
  size = status.st_size;
  modified = status.st_mtim;
  changed = status.st_ctim;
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
    : path_(path), place_(std::make_unique<pv_save_place>(path)) {
  // Nothing is saved at a place another account can steer, nor without the lock. A folder
  // that is not there holds neither the lock file nor the file: the save fails as its own open
  // would (256).
  if (!place_->ok()) {
    errno = place_->error();
    if (!place_->refusal().empty()) {
      errs.setError(PV_ERR_NOT_REGULAR_FILE_WRITTEN, path.c_str(), place_->refusal().c_str());
    } else {
      errs.setErrorPlusErrno(256, path.c_str(), "w");
    }
    return;
  }
  // An account that can never put the file in place (it may not write the folder, or the file
  // is another account's in a sticky shared folder) is refused at once, and takes no lock that
  // would keep out those who can save it.
  if (const int refusal = plat::file::replaceRefusal(place_->folder(), place_->name())) {
    struct stat owned {};
    if (refusal == EPERM && place_->status(owned)) {
      const std::string reason = "it belongs to another account (user id " + std::to_string(owned.st_uid) +
                                 ") and lies in a shared folder where only its owner may replace it; it can be " +
                                 "saved under another name";
      errs.setError(PV_ERR_NOT_REGULAR_FILE_WRITTEN, path.c_str(), reason.c_str());
      return;
    }
    errno = refusal;
    errs.setErrorPlusErrno(256, path.c_str(), "w");
    return;
  }
  struct stat guarded {};
  const bool exists = place_->status(guarded);
  // One file has one lock, whatever name reaches it: the lock file stands beside the file that
  // an operator's own link leads to, so saves through the link and through its target exclude
  // each other.
  // Another account's file at the lock's name that no saver of this file could have made (in a
  // sticky shared folder) is passed by, and the file itself is locked instead.
  const std::string lockName = place_->name() + ".lock";
  lock_ = std::make_unique<pv_security_lock>(place_->folder(), lockName, place_->pathOf(lockName), place_->name(),
                                             exists ? &guarded : nullptr);
  if (!lock_->held()) {
    lock_->recordRefusal(errs, path);
    return;
  }
  // The build before this one locked "<name>.lock" beside the name given, the link itself.
  // While it may still run on the same files, a save through a link also holds that lock file
  // where it is there (never made, never through a link): an older save and this one exclude
  // each other. One that this account cannot open refuses the save, as it refuses the older
  // build's own; one of another account than this one, root or the file's owner is a plant
  // that no older build of an account that may save the file made, and is not honoured.
  if (!atNamedPlace()) {
    olderLock_ = std::make_unique<pv_security_lock>(pv_security_lock::existing_file(), place_->namedFolder(),
                                                    place_->namedName() + ".lock", path + ".lock",
                                                    exists ? guarded.st_uid : static_cast<uid_t>(-1));
    if (!olderLock_->held()) {
      if (!plat::file::LockFile::noFileToLock(olderLock_->error()) && !olderLock_->planted()) {
        olderLock_->recordRefusal(errs, path);
        return;
      }
      olderLock_.reset();
    }
  }
  compared_ = pv_file_stamp::at(*place_);
  if (asRead.taken) {
    const pv_file_stamp& now = compared_;
    if (asRead.samePlaceAs(now) && !asRead.sameFileAs(now)) {
      errs.setError(PV_ERR_CHANGED_SINCE_READ, path.c_str());
      return;
    }
  }
  allowed_ = true;
}

// The lock file stays: it is permanent, so that every save locks the same file.
pv_save_guard::~pv_save_guard() = default;

bool pv_save_guard::atNamedPlace() const {
  if (place_->name() != place_->namedName()) return false;
  struct stat reached {};
  struct stat named {};
  return place_->folder().status(reached) && place_->namedFolder().status(named) &&
         reached.st_dev == named.st_dev && reached.st_ino == named.st_ino;
}

pv_file_stamp pv_save_guard::written() const { return pv_file_stamp::at(*place_); }

pv_save_rules pv_save_guard::saveRules() const {
  pv_save_rules rules;
  rules.place = place_.get();
  rules.lock = lock_ ? lock_->lockFile() : nullptr;
  rules.olderLock = olderLock_ ? olderLock_->lockFile() : nullptr;
  rules.compared = &compared_;
  return rules;
}

}  // namespace halvorn
