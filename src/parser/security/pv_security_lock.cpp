#include "security/pv_security_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace halvorn {

pv_security_lock::pv_security_lock(const std::string& path, kind wanted, int waitMilliseconds) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0 && wanted == SHARED) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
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

pv_security_lock::~pv_security_lock() {
  if (fd_ >= 0) ::close(fd_);  // closing the description releases its lock
}

}  // namespace halvorn
