#include "platform/file/lock_file.h"
#include "platform/file/file_save.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <random>

namespace plat {
namespace file {
namespace {

// How often a file at the name may turn out to be another than the one locked before the
// lock is given up: only a program that takes no lock replaces it again and again.
constexpr int kMostReplacements = 100;
// The pauses between asks for a busy lock: from the first to the longest, doubling.
constexpr std::chrono::microseconds kFirstPause{500};
constexpr std::chrono::microseconds kLongestPause{8000};

struct flock lockRequest(short type, const LockFile::Options& options) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = options.rangeStart;
  request.l_len = options.rangeLength;
  return request;
}

bool busy(int error) { return error == EAGAIN || error == EACCES || error == EINTR; }

void pause(std::chrono::nanoseconds length) {
  struct timespec rest {};
  rest.tv_sec = static_cast<time_t>(length.count() / 1000000000);
  rest.tv_nsec = static_cast<long>(length.count() % 1000000000);
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

// Asks for the lock until it is granted or `deadline` has passed; the pauses carry a little
// chance, so that waiters that met one holder do not keep meeting each other.
bool acquire(int fd, const struct flock& request, std::chrono::steady_clock::time_point deadline, bool waits,
             int& error) {
  static thread_local std::minstd_rand chance{std::random_device{}()};
  std::chrono::microseconds longest = kFirstPause;
  for (;;) {
    struct flock attempt = request;
    if (::fcntl(fd, F_OFD_SETLK, &attempt) == 0) return true;
    if (!busy(errno)) {
      error = errno;
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!waits || now >= deadline) {
      error = waits ? ETIMEDOUT : EAGAIN;
      return false;
    }
    const std::chrono::microseconds length(
        std::uniform_int_distribution<long>(longest.count() / 2, longest.count())(chance));
    pause(std::min<std::chrono::nanoseconds>(length, deadline - now));
    longest = std::min(longest * 2, kLongestPause);
  }
}

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

LockFile::LockFile(const Folder& folder, const std::string& name, Kind kind, const Options& options) {
  lock(folder, name, kind, options);
}

LockFile::LockFile(const std::string& path, Kind kind, const Options& options) {
  Folder folder;
  std::string name;
  if (!placeOf(path, LinkAtPath::refuse, folder, name)) {
    error_ = errno;
    return;
  }
  lock(folder, name, kind, options);
}

LockFile::LockFile(const Folder& folder, const std::string& name, int fd, Kind kind, const Options& options)
    : name_(name) {
  folder_ = folder.duplicate();
  fd_ = folder_.isOpen() ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (fd_ < 0) {
    error_ = errno;
    closeFile();
    return;
  }
  // The open file holds its lock already: the range asked for is set (a change of the lock
  // this open file holds, never a wait), and what lies beside it let go.
  struct flock request = lockRequest(kind == Exclusive ? F_WRLCK : F_RDLCK, options);
  if (::fcntl(fd_, F_OFD_SETLK, &request) != 0) {
    error_ = errno;
    closeFile();
    return;
  }
  struct flock before = lockRequest(F_UNLCK, options);
  before.l_start = 0;
  before.l_len = options.rangeStart;
  struct flock after = lockRequest(F_UNLCK, options);
  after.l_start = options.rangeStart + options.rangeLength;
  after.l_len = 0;
  if ((options.rangeStart > 0 && ::fcntl(fd_, F_OFD_SETLK, &before) != 0) ||
      (options.rangeLength > 0 && ::fcntl(fd_, F_OFD_SETLK, &after) != 0)) {
    error_ = errno;
    closeFile();
    return;
  }
  held_ = true;
  if (!stillHeld()) {
    held_ = false;
    error_ = ESTALE;
    closeFile();
  }
}

LockFile::~LockFile() {
  closeFile();  // closing the description releases its lock
}

void LockFile::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Whether the lock file of `lockStatus` belongs to an account whose lock file is honoured
// (Options::onlyHonouredOwners, Options::guardedName).
bool LockFile::honours(const struct stat& lockStatus, const Options& options) const {
  const uid_t owner = lockStatus.st_uid;
  if (owner == ::geteuid() || owner == 0 || owner == options.honouredOwner) return true;
  if (options.guardedName.empty() && options.guardedFolder == nullptr) return false;
  const Folder& guardedFolder = options.guardedFolder != nullptr ? *options.guardedFolder : folder_;
  struct stat folderStatus {};
  if (!guardedFolder.status(folderStatus)) return false;
  if (owner == folderStatus.st_uid) return true;
  struct stat guarded {};
  if (!options.guardedName.empty() &&
      ::fstatat(guardedFolder.fd(), options.guardedName.c_str(), &guarded, AT_SYMLINK_NOFOLLOW) == 0 &&
      owner == guarded.st_uid)
    return true;
  struct stat lockFolder {};
  const bool besideTheGuarded = folder_.status(lockFolder) && sameFile(lockFolder, folderStatus);
  return besideTheGuarded && (folderStatus.st_mode & S_ISVTX) == 0;
}

bool LockFile::stillHeld() const {
  if (guardsNothing_) {
    struct stat named {};
    return held_ && folder_.isOpen() && ::fstatat(folder_.fd(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
  }
  if (!held_ || fd_ < 0 || !folder_.isOpen()) return false;
  struct stat locked {};
  struct stat named {};
  return ::fstat(fd_, &locked) == 0 &&
         ::fstatat(folder_.fd(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(locked, named);
}

// Opens the file at the name into fd_ (made when allowed); false with error_ set.
bool LockFile::openFile(Kind kind, const Options& options) {
  int flags = O_RDWR;
  if (options.create) flags |= O_CREAT;
  if (options.create && options.createOnly) flags |= O_EXCL;
  bool created = false;
  if (options.onlyHonouredOwners) {
    // Another account's file at the name is no lock file of any version that may save here,
    // whether or not this account may open it (and whatever it is: a link, a named pipe).
    struct stat status {};
    if (::fstatat(folder_.fd(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !honours(status, options)) {
      planted_ = true;
      error_ = EPERM;
      return false;
    }
  }
  fd_ = openForWriting(folder_, name_, flags, options.mode, false, &created);
  bool replacedHere = false;
  for (int round = 0; fd_ < 0 && errno == EACCES && options.create && options.sharedInGroupFolders &&
                      round < kMostReplacements;
       ++round) {
    if (replaceUnwritable(options)) {
      replacedHere = true;
      break;
    }
    // Replaced by another member meanwhile (ESTALE): the file at the name now is the one.
    if (errno != ESTALE) {
      errno = EACCES;
      break;
    }
    fd_ = openForWriting(folder_, name_, flags, options.mode, false, &created);
  }
  if (fd_ < 0 && errno == ESTALE) errno = EACCES;
  if (replacedHere) {
    created = true;
  } else if (fd_ < 0 && (errno == EACCES || errno == EROFS) && kind == Shared) {
    // Not to be opened for writing: a shared lock is taken through a read-only descriptor. A
    // file that is not there keeps the error of its make.
    const int makeError = errno;
    fd_ = openForReading(folder_, name_);
    if (fd_ < 0 && errno == ENOENT && options.create) errno = makeError;
  }
  if (fd_ < 0) {
    error_ = errno;
    // Planted meanwhile (a link or a named pipe put there after the look above).
    struct stat status {};
    if (options.onlyHonouredOwners && error_ != ENOENT &&
        ::fstatat(folder_.fd(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !honours(status, options)) {
      planted_ = true;
      error_ = EPERM;
    }
    return false;
  }
  created_ = created_ || created;
  if (created && options.onCreate) options.onCreate(fd_);
  if (created && options.sharedInGroupFolders) shareWithTheFolder();
  if (!created && options.onlyHonouredOwners) {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
      error_ = errno;
      closeFile();
      return false;
    }
    if (!honours(status, options)) {
      planted_ = true;
      error_ = EPERM;
      closeFile();
      return false;
    }
  }
  return true;
}

// A lock file carries nothing but its lock: in a group's shared folder (set-group-id and
// group-writable, a lab's 2775 folder) every member may remove or replace it anyway, so each
// lock file made here may be opened for locking by them all, and no member's lock file locks out
// the owner or another member. Elsewhere (a sticky 1777 folder, one only its owner writes) it
// keeps the mode it was made with.
void LockFile::shareWithTheFolder() const {
  struct stat folderStatus {};
  struct stat status {};
  if (fd_ < 0 || !folder_.status(folderStatus) || (folderStatus.st_mode & S_ISVTX) != 0 ||
      (folderStatus.st_mode & (S_ISGID | S_IWGRP)) != (S_ISGID | S_IWGRP) || ::fstat(fd_, &status) != 0)
    return;
  const mode_t wanted = (status.st_mode & 07777) | S_IRGRP | S_IWGRP;
  if (wanted != (status.st_mode & 07777)) (void)::fchmod(fd_, wanted);
}

// A lock file that this account may not open for writing, made by another account than root (an
// operator's lock file keeps the access the operator gave it; a save refuses with its reason)
// in a folder that this account may write and that is not sticky: this account may replace it, and every account that may save there may so (a member's 0644 lock file in a lab's
// 2775 folder would otherwise lock out the owner and every other member until removed by hand).
// It is replaced only while nobody holds it locked: a shared lock of the whole file, through a
// descriptor for reading, is held while a new lock file, given the access of its kind, is put at
// its name by rename. A holder that took the old one meanwhile finds, as every lock does, that
// its name names another file now, and takes the new one. False (errno EACCES) where it may not
// be replaced or cannot be read; the caller's open then fails as it did.
bool LockFile::replaceUnwritable(const Options& options) {
  const int failure = EACCES;
  struct stat folderStatus {};
  struct stat status {};
  if (!folder_.status(folderStatus) || (folderStatus.st_mode & S_ISVTX) != 0 ||
      ::faccessat(folder_.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0 ||
      ::fstatat(folder_.fd(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid == ::geteuid() || status.st_uid == 0) {
    errno = failure;
    return false;
  }
  const int old = openForReading(folder_, name_);
  if (old < 0) {
    errno = failure;
    return false;
  }
  struct flock whole {};
  whole.l_type = F_RDLCK;
  whole.l_whence = SEEK_SET;
  int error = 0;
  const bool quiet = acquire(old, whole, deadline_, true, error);
  bool replaced = false;
  if (quiet && names(old)) {
    // Made at a save's making name, empty and locked until after its rename: a replacement
    // killed before its rename leaves a file that the next sweep of the folder removes.
    const std::string making = FileSave::newMakingName();
    bool made = false;
    const int fd = openForWriting(folder_, making, O_RDWR | O_CREAT | O_EXCL, options.mode, false, &made);
    struct flock all {};
    all.l_whence = SEEK_SET;
    all.l_type = F_WRLCK;
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &all) != 0) {
      (void)::unlinkat(folder_.fd(), making.c_str(), 0);
      ::close(fd);
    } else if (fd >= 0) {
      fd_ = fd;
      if (options.onCreate) options.onCreate(fd_);
      shareWithTheFolder();
      // Exchanged with the file at the name, where the file system can: another member that
      // replaced the same old file in the meantime (both held it shared at once) is found so
      // (the file moved out is not the old one) and its lock file put back at once, so that a
      // member already holding it is not overtaken. Elsewhere a plain rename.
      bool stale = false;
      if (::renameat2(folder_.fd(), making.c_str(), folder_.fd(), name_.c_str(), RENAME_EXCHANGE) == 0) {
        struct stat movedOut {};
        struct stat oldStatus {};
        if (::fstatat(folder_.fd(), making.c_str(), &movedOut, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(old, &oldStatus) == 0 && sameFile(movedOut, oldStatus)) {
          replaced = true;
          (void)::unlinkat(folder_.fd(), making.c_str(), 0);
        } else {
          stale = true;
          (void)::renameat2(folder_.fd(), making.c_str(), folder_.fd(), name_.c_str(), RENAME_EXCHANGE);
        }
      } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        replaced = ::renameat(folder_.fd(), making.c_str(), folder_.fd(), name_.c_str()) == 0;
      }
      all.l_type = F_UNLCK;
      (void)::fcntl(fd_, F_OFD_SETLK, &all);
      if (!replaced) {
        struct stat atMaking {};
        struct stat mine {};
        if (::fstatat(folder_.fd(), making.c_str(), &atMaking, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd_, &mine) == 0 &&
            sameFile(atMaking, mine))
          (void)::unlinkat(folder_.fd(), making.c_str(), 0);
        closeFile();
        if (stale) {
          ::close(old);
          errno = ESTALE;
          return false;
        }
      }
    }
  } else if (quiet) {
    ::close(old);
    errno = ESTALE;  // replaced by another meanwhile: the caller opens the file at the name now
    return false;
  }
  ::close(old);
  if (!replaced) errno = quiet ? failure : error;
  return replaced;
}

// Whether the name still names the file open as `fd`.
bool LockFile::names(int fd) const {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::fstatat(folder_.fd(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(opened, named);
}

void LockFile::lock(const Folder& folder, const std::string& name, Kind kind, const Options& options) {
  name_ = name;
  if (!isPlainName(name)) {
    error_ = EXDEV;
    return;
  }
  folder_ = folder.duplicate();
  if (!folder_.isOpen()) {
    error_ = errno;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + options.wait;
  deadline_ = deadline;
  if (lockRounds(kind, options, deadline) || !planted_ || !options.lockGuardedWhenPlanted ||
      options.guardedName.empty())
    return;
  // Another account's file that no saver of the guarded file made sits at the lock's name: the
  // guarded file itself is locked (whole, never made); where there is none, nothing is.
  Folder guardedFolder = (options.guardedFolder != nullptr ? *options.guardedFolder : folder_).duplicate();
  if (!guardedFolder.isOpen()) {
    error_ = errno;
    return;
  }
  folder_ = std::move(guardedFolder);
  name_ = options.guardedName;
  lockedGuarded_ = true;
  error_ = 0;
  Options whole = options;
  whole.create = false;
  whole.createOnly = false;
  whole.onCreate = nullptr;
  whole.onlyHonouredOwners = false;
  whole.rangeStart = 0;
  whole.rangeLength = 0;
  whole.sharedInGroupFolders = false;  // the guarded file is a user's, never a lock file
  if (lockRounds(kind, whole, deadline) || error_ != ENOENT) return;
  error_ = 0;
  held_ = true;
  guardsNothing_ = true;
}

bool LockFile::lockRounds(Kind kind, const Options& options, std::chrono::steady_clock::time_point deadline) {
  const struct flock request = lockRequest(kind == Exclusive ? F_WRLCK : F_RDLCK, options);
  for (int round = 0; round < kMostReplacements; ++round) {
    if (!openFile(kind, options)) return false;
    if (options.beforeLock) options.beforeLock(fd_);
    if (!acquire(fd_, request, deadline, options.wait.count() > 0, error_)) {
      closeFile();
      return false;
    }
    held_ = true;
    if (stillHeld()) return true;
    // Removed or replaced while the lock was being taken: the file at the name now is the one.
    held_ = false;
    closeFile();
    if (options.create && options.createOnly) {
      error_ = EEXIST;
      return false;
    }
  }
  error_ = ESTALE;
  return false;
}

bool LockFile::noFileToLock(int error) {
  return error == ENOENT || error == ENAMETOOLONG || error == ELOOP || error == EINVAL || error == EISDIR ||
         error == ENXIO;
}

std::string LockFile::reason() const {
  if (held_) return std::string();
  if (error_ == ETIMEDOUT) return "another process held the lock for longer than the wait";
  if (error_ == EAGAIN) return "another process holds the lock";
  if (error_ == ESTALE) return "the file at its name kept being removed or replaced by another program";
  return failureReason(error_);
}

}  // namespace file
}  // namespace plat
