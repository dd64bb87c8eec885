#include "security/pv_security_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "security/pv_security_file.h"

namespace halvorn {

namespace {

// The owner, group and read/write permission bits that the lock file is to carry.
struct access {
  bool fromFile = false;  // false: no guarded file exists; the lock file is private
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = pv_security_file::kPrivateFileMode;
};

access accessOf(const std::vector<std::string>& guardedFiles) {
  access wanted;
  for (const std::string& file : guardedFiles) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) continue;
    wanted.fromFile = true;
    wanted.owner = status.st_uid;
    wanted.group = status.st_gid;
    wanted.mode = status.st_mode & 0666;
    break;
  }
  return wanted;
}

// Gives the open lock file `wanted`, as far as this process may: the owner only when it may
// give files away, the group only when it belongs to it, the mode only as the file's owner.
// Without a guarded file there is nothing to follow: the file keeps the mode it was made with.
void follow(int fd, const access& wanted) {
  struct stat status {};
  if (!wanted.fromFile || ::fstat(fd, &status) != 0) return;
  if (status.st_uid != wanted.owner || status.st_gid != wanted.group) {
    if (::fchown(fd, wanted.owner, wanted.group) != 0 && status.st_gid != wanted.group) {
      (void)::fchown(fd, static_cast<uid_t>(-1), wanted.group);
    }
  }
  if ((status.st_mode & 07777) != wanted.mode) (void)::fchmod(fd, wanted.mode);
}

}  // namespace

pv_security_lock::pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles,
                                   kind wanted, int waitMilliseconds) {
  open(path, guardedFiles, wanted);
  if (fd_ >= 0) take(wanted, waitMilliseconds);
}

pv_security_lock::~pv_security_lock() {
  if (fd_ >= 0) ::close(fd_);  // closing the description releases its lock
}

void pv_security_lock::open(const std::string& path, const std::vector<std::string>& guardedFiles, kind wanted) {
  const access like = accessOf(guardedFiles);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, like.mode);
  // A shared lock needs only reading: an account that may read the store but not write it.
  if (fd_ < 0 && wanted == SHARED) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0) follow(fd_, like);
}

void pv_security_lock::take(kind wanted, int waitMilliseconds) {
  struct flock lock {};
  lock.l_type = wanted == EXCLUSIVE ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  auto pause = std::chrono::microseconds(500);
  while (true) {
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) {
      held_ = true;
      return;
    }
    if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return;
    // The holder writes two small files: it lets go within milliseconds.
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
}

}  // namespace halvorn
