/*
 * Wraps the platform's opens of regular files for the parser, as a descriptor, a stream or a whole
 * file in memory. Both reading helpers go through openRegularFileForReading, which sorts refusals
 * from other failures by errno. Errno is therefore part of each result, and clean-up must not
 * disturb it.
 */
#include "core/pv_regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "platform/file/regular_file.h"
#include "platform/file/write_open.h"

namespace halvorn {

int openRegularFileForReading(const std::string& path, bool* notRegular, struct stat* info) {
  const int fd = plat::file::openRegularFile(path, O_RDONLY, 0, info);
  // The shared open answers EISDIR for a folder and EINVAL for any other file that is not regular.
  if (notRegular != nullptr) *notRegular = fd < 0 && (errno == EISDIR || errno == EINVAL);
  return fd;
}

std::FILE* openRegularFileStream(const std::string& path, pv_errs* errs) {
  bool notRegular = false;
  const int fd = openRegularFileForReading(path, &notRegular);
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "r");
  if (fd >= 0 && file == nullptr) {
    // close may overwrite errno, which setErrorPlusErrno below still needs from fdopen. notRegular
    // is false here, so this failure is recorded as 256.
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  if (file == nullptr && errs != nullptr) {
    if (notRegular) {
      errs->setError(PV_ERR_NOT_REGULAR_FILE, path.c_str());
    } else {
      errs->setErrorPlusErrno(256, path.c_str(), "r");
    }
  }
  return file;
}

int openRegularFileForWriting(const std::string& path, int flags, mode_t newFileMode, pv_links links,
                              bool* notRegular, bool* created, struct stat* info) {
  const bool refuseLinks = links == pv_links::refuse;
  const int fd = plat::file::openRegularFileForWriting(path, flags | (refuseLinks ? O_NOFOLLOW : 0), newFileMode,
                                                       refuseLinks, created, info);
  if (notRegular != nullptr) {
    *notRegular = fd < 0 && plat::file::refusalReason(errno) != nullptr;
  }
  return fd;
}

bool readRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes, bool* notRegular) {
  bytes.clear();
  struct stat status;
  const int fd = openRegularFileForReading(path, notRegular, &status);
  if (fd < 0) return false;
  int error = 0;
  // Refuses a file already too large before reading any of it; the test for a positive size keeps
  // the cast from turning a negative one huge.
  if (status.st_size > 0 && static_cast<unsigned long long>(status.st_size) > maxBytes) {
    error = EFBIG;
  } else {
    char chunk[65536];
    while (true) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      // The file can grow after its status was taken, so the bound is checked per chunk: with
      // maxBytes 100000, a second full chunk would make 131072 and ends in EFBIG.
      if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
        error = EFBIG;
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (error != 0) {
    // A failure part way leaves the caller no partial content, and errno is set last, after close.
    bytes.clear();
    errno = error;
    return false;
  }
  return true;
}

}  // namespace halvorn
