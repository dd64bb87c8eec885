#include "platform/file/lock_file.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {
namespace file {
namespace {

struct flock lockRequest(short type, const LockFile::Options& options) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = options.rangeStart;
  request.l_len = options.rangeLength;
  return request;
}

// A wait for a busy lock, carried out by a helper thread that blocks in F_OFD_SETLKW: the
// kernel hands the lock on in its own order, and the caller waits on the helper only as long
// as it was told. A helper whose caller gave up holds its own duplicate of the descriptor and
// lets the lock go at once if it is still granted.
struct PendingWait {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  int error = 0;
};

bool waitInKernel(int fd, struct flock request, std::chrono::milliseconds wait, int& error) {
  const int waiterFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // the same open file description
  if (waiterFd < 0) {
    error = errno;
    return false;
  }
  auto pending = std::make_shared<PendingWait>();
  try {
    std::thread([pending, waiterFd, request]() mutable {
      int result = 0;
      while (::fcntl(waiterFd, F_OFD_SETLKW, &request) != 0) {
        if (errno != EINTR) {
          result = errno;
          break;
        }
      }
      std::lock_guard<std::mutex> guard(pending->mutex);
      if (pending->abandoned && result == 0) {
        struct flock release = request;
        release.l_type = F_UNLCK;
        ::fcntl(waiterFd, F_OFD_SETLK, &release);
      }
      ::close(waiterFd);
      pending->error = result;
      pending->finished = true;
      pending->done.notify_all();
    }).detach();
  } catch (const std::system_error& failure) {
    ::close(waiterFd);
    error = failure.code().value();
    return false;
  }
  std::unique_lock<std::mutex> guard(pending->mutex);
  if (!pending->done.wait_for(guard, wait, [&] { return pending->finished; })) {
    pending->abandoned = true;
    error = ETIMEDOUT;
    return false;
  }
  error = pending->error;
  return error == 0;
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

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);  // closing the description releases its lock
}

void LockFile::lock(const Folder& folder, const std::string& name, Kind kind, const Options& options) {
  bool created = false;
  fd_ = openForWriting(folder, name, O_RDWR | O_CREAT, options.mode, false, &created);
  if (fd_ < 0 && (errno == EACCES || errno == EROFS) && kind == Shared) {
    // Not to be opened for writing: a shared lock is taken through a read-only descriptor. A
    // lock file that is not there keeps the error of its make.
    const int makeError = errno;
    fd_ = openForReading(folder, name);
    if (fd_ < 0 && errno == ENOENT) errno = makeError;
  }
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  if (created && options.onCreate) options.onCreate(fd_);
  const struct flock request = lockRequest(kind == Exclusive ? F_WRLCK : F_RDLCK, options);
  struct flock attempt = request;
  if (::fcntl(fd_, F_OFD_SETLK, &attempt) == 0) {
    held_ = true;
    return;
  }
  if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
    error_ = errno;
    return;
  }
  if (options.wait.count() <= 0) {
    error_ = EAGAIN;
    return;
  }
  held_ = waitInKernel(fd_, request, options.wait, error_);
}

std::string LockFile::reason() const {
  if (held_) return std::string();
  if (error_ == ETIMEDOUT) return "another process held the lock for longer than the wait";
  if (error_ == EAGAIN) return "another process holds the lock";
  return failureReason(error_);
}

}  // namespace file
}  // namespace plat
