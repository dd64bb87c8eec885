#include "platform/file/regular_file.h"

#include <cerrno>

#include <unistd.h>

namespace plat {
namespace file {

int openRegularFile(const std::string& path, int flags, mode_t mode, struct stat* info)
{
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) {
    // A pipe opened for writing without a reader, or a device without its device: no file.
    if (errno == ENXIO) errno = EINVAL;
    return -1;
  }
  struct stat status;
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  } else {
    // A regular file never blocks; its later reads and writes are the ordinary ones.
    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  if (info != nullptr) *info = status;
  return fd;
}

int openRegularFileForWriting(const std::string& path, int flags, mode_t mode, bool oneName, bool* created,
                              struct stat* info)
{
  if (created != nullptr) *created = false;
  const bool truncate = (flags & O_TRUNC) != 0;
  flags &= ~O_TRUNC;
  struct stat status;
  int fd = -1;
  bool made = false;
  if ((flags & O_CREAT) == 0 || (flags & O_EXCL) != 0) {
    fd = openRegularFile(path, flags, mode, &status);
    made = fd >= 0 && (flags & O_CREAT) != 0;
  } else {
    // Made here, or there already: asked one after the other so that the caller knows which.
    // A file removed between the two asks is made on the next round.
    for (int round = 0; round < 8 && fd < 0; ++round) {
      fd = openRegularFile(path, flags | O_EXCL, mode, &status);
      if (fd >= 0) {
        made = true;
        break;
      }
      if (errno != EEXIST) return -1;
      fd = openRegularFile(path, flags & ~O_CREAT, 0, &status);
      if (fd < 0 && errno != ENOENT) return -1;
    }
    // A symbolic link that leads nowhere answers "there" and then "missing" every round: when
    // links are followed, the file is made where it leads (whether this open made it is then
    // not known, so it counts as found).
    if (fd < 0 && errno == ENOENT && (flags & O_NOFOLLOW) == 0) fd = openRegularFile(path, flags, mode, &status);
    if (fd < 0) return -1;
  }
  if (fd < 0) return -1;
  int error = 0;
  if (oneName && status.st_nlink != 1) {
    error = EMLINK;
  } else if (truncate && ::ftruncate(fd, 0) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  if (created != nullptr) *created = made;
  if (info != nullptr) *info = status;
  return fd;
}

}  // namespace file
}  // namespace plat
