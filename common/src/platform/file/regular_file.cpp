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
  struct stat status {};
  const int error = keepOnlyRegular(fd, status);
  if (error != 0) {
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
