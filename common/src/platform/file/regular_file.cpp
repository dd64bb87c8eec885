#include "platform/file/regular_file.h"

#include "platform/file/write_open.h"

#include <cerrno>

#include <unistd.h>

namespace plat {
namespace file {

int openRegularFile(const std::string& path, int flags, mode_t mode, struct stat* info)
{
  // A file opened for writing goes through the one open for writing.
  if ((flags & O_ACCMODE) != O_RDONLY) return openRegularFileForWriting(path, flags, mode, false, nullptr, info);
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
                              struct stat* info) {
  const LinkAtPath links = (flags & O_NOFOLLOW) != 0 ? LinkAtPath::refuse : LinkAtPath::resolve;
  return openForWriting(path, flags & ~O_NOFOLLOW, mode, oneName, links, created, info);
}

}  // namespace file
}  // namespace plat
