#include "security/pv_security_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/pv_regular_file.h"
#include "platform/file/regular_file.h"
#include "security/pv_security_file.h"

namespace halvorn {

namespace {

using steady = std::chrono::steady_clock;

// The holder writes a few small files: it lets go within milliseconds.
void pauseBeforeRetry(std::chrono::microseconds& pause) {
  std::this_thread::sleep_for(pause);
  pause = std::min(pause * 2, std::chrono::microseconds(20000));
}

bool trySetLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether any process holds a lock on the file open as `fd`.
bool isLockedThrough(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// Whether the kernel's table of locks holds a lock on a file with the inode number `inode`
// (lines such as "1: OFDLCK ADVISORY WRITE -1 08:01:1234 0 EOF"). The device is not compared:
// a lock on another device's file of that number only makes the caller wait longer. Without
// the table the answer is yes.
bool isLockedInKernelTable(ino_t inode) {
  std::ifstream table("/proc/locks");
  if (!table) return true;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string field;
    while (fields >> field) {
      if (std::count(field.begin(), field.end(), ':') != 2) continue;
      const std::string number = field.substr(field.rfind(':') + 1);
      if (!number.empty() && std::strtoull(number.c_str(), nullptr, 10) == inode) return true;
    }
  }
  return false;
}

}  // namespace

pv_security_lock::pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles,
                                   kind wanted, int waitMilliseconds)
    : path_(path), guardedFiles_(guardedFiles), wanted_(wanted) {
  const deadline until = steady::now() + std::chrono::milliseconds(waitMilliseconds);
  open();
  // A lock file that this account may not open for writing, or something else in its place (a
  // link, a pipe, a second name of another file), is replaced by a new lock file.
  if (fd_ < 0 && ((errno == EACCES && wanted_ == EXCLUSIVE) || notLockFile_) && replaceNarrowLock(until)) return;
  if (fd_ >= 0) take(until);
}

pv_security_lock::pv_security_lock(existing_file, const std::string& path, int waitMilliseconds)
    : path_(path), create_(false) {
  const deadline until = steady::now() + std::chrono::milliseconds(waitMilliseconds);
  open();
  if (fd_ >= 0) take(until);
}

pv_security_lock::~pv_security_lock() { close(); }

void pv_security_lock::close() {
  if (fd_ >= 0) ::close(fd_);  // closing the description releases its lock
  fd_ = -1;
  held_ = false;
}

void pv_security_lock::open() {
  // The lock file is opened at its own path only, and only when it is a regular file of one
  // name: whoever may write the store's folders must not make another account open, or give
  // its access to, a file elsewhere. Its owner and mode are given only to a file made here.
  if (!create_) {
    fd_ = openRegularFileForWriting(path_, O_RDWR, 0, pv_links::refuse, &notLockFile_);
    return;
  }
  const pv_security_file::file_access like = pv_security_file::accessOf(guardedFiles_);
  bool created = false;
  fd_ = openRegularFileForWriting(path_, O_RDWR | O_CREAT, like.mode, pv_links::refuse, &notLockFile_, &created);
  const int openError = errno;
  // A shared lock needs only reading: an account that may read the store but not write it.
  if (fd_ < 0 && !notLockFile_ && wanted_ == SHARED) {
    struct stat status {};
    fd_ = plat::file::openRegularFile(path_, O_RDONLY | O_NOFOLLOW, 0, &status);
    if (fd_ >= 0 && status.st_nlink != 1) {
      ::close(fd_);
      fd_ = -1;
      notLockFile_ = true;
    }
  }
  if (fd_ >= 0) {
    if (created) pv_security_file::follow(fd_, like);
  } else {
    errno = openError;
  }
}

bool pv_security_lock::standsAtPath() const {
  struct stat held {};
  struct stat standing {};
  return ::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &standing) == 0 && held.st_dev == standing.st_dev &&
         held.st_ino == standing.st_ino;
}

void pv_security_lock::take(deadline until) {
  const short type = wanted_ == EXCLUSIVE ? F_WRLCK : F_RDLCK;
  auto pause = std::chrono::microseconds(500);
  while (fd_ >= 0) {
    if (trySetLock(fd_, type)) {
      if (standsAtPath()) {
        held_ = true;
        return;
      }
      // The file was replaced or removed while this one waited: lock the one that stands now.
      close();
      open();
      continue;
    }
    if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || steady::now() >= until) return;
    pauseBeforeRetry(pause);
  }
}

bool pv_security_lock::replaceNarrowLock(deadline until) {
  const pv_security_file::file_access like = pv_security_file::accessOf(guardedFiles_);
  struct stat narrow {};
  if (!like.fromFile || ::lstat(path_.c_str(), &narrow) != 0) return false;
  // The old file is asked directly when this account may open it, else through the kernel's
  // table of locks.
  int old = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat oldStatus {};
  if (old >= 0 && (::fstat(old, &oldStatus) != 0 || !S_ISREG(oldStatus.st_mode))) {
    // Not a lock file (a pipe, a device): nobody can hold a lock on it that guards the store.
    ::close(old);
    old = -1;
  }
  const std::string temporary = path_ + ".new." + std::to_string(::getpid());
  fd_ = openRegularFileForWriting(temporary, O_RDWR | O_CREAT | O_EXCL, like.mode, pv_links::refuse);
  // The new file is locked before it takes the old one's place, while nobody else can have it.
  const bool placed = fd_ >= 0 && (pv_security_file::follow(fd_, like), trySetLock(fd_, F_WRLCK)) &&
                      ::rename(temporary.c_str(), path_.c_str()) == 0;
  if (!placed) {
    if (fd_ >= 0) ::unlink(temporary.c_str());
    close();
    if (old >= 0) ::close(old);
    return false;
  }
  // Whoever held the old file before it was replaced may still be writing: wait until nobody
  // holds it. Whoever takes it from now on finds it replaced and moves to the new one.
  auto pause = std::chrono::microseconds(500);
  bool released = false;
  while (true) {
    released = old >= 0 ? !isLockedThrough(old) : !isLockedInKernelTable(narrow.st_ino);
    if (released || steady::now() >= until) break;
    pauseBeforeRetry(pause);
  }
  if (old >= 0) ::close(old);
  if (!released) {
    close();
    return false;
  }
  held_ = standsAtPath();
  if (!held_) close();
  return held_;
}

}  // namespace halvorn
