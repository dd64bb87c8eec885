#include "core/pv_open_config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/pv_errs.h"

namespace halvorn {
namespace {

// A file written under a temporary name and renamed over its target when closed whole.
struct ReplacingFile {
  int fd = -1;
  std::string temporaryPath;
  std::string targetPath;
  bool failed = false;
};

ssize_t writeReplacing(void* cookie, const char* data, size_t size) {
  auto* file = static_cast<ReplacingFile*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(file->fd, data + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      file->failed = true;
      return -1;
    }
    done += static_cast<size_t>(written);
  }
  return static_cast<ssize_t>(size);
}

int closeReplacing(void* cookie) {
  auto* file = static_cast<ReplacingFile*>(cookie);
  bool ok = !file->failed && ::fsync(file->fd) == 0;
  ok = (::close(file->fd) == 0) && ok;
  ok = ok && ::rename(file->temporaryPath.c_str(), file->targetPath.c_str()) == 0;
  if (!ok) ::unlink(file->temporaryPath.c_str());
  delete file;
  return ok ? 0 : EOF;
}

// The file a save must replace: the target of a symbolic link, else the path itself.
std::string replacedPath(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

int createTemporaryBeside(const std::string& target, std::string& temporaryPath, mode_t newFileMode) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

FILE* openReplacing(const std::string& path, mode_t newFileMode) {
  auto* file = new ReplacingFile;
  file->targetPath = replacedPath(path);
  file->fd = createTemporaryBeside(file->targetPath, file->temporaryPath, newFileMode);
  if (file->fd < 0) {
    const int error = errno;
    delete file;
    errno = error;
    return nullptr;
  }
  // The replacement keeps the file's group, and when the superuser saves, its owner too, so
  // that the accounts that shared the file still share it; then its permissions (a change of
  // owner clears the set-id bits).
  struct stat status;
  if (::stat(file->targetPath.c_str(), &status) == 0) {
    const uid_t owner = ::geteuid() == 0 ? status.st_uid : static_cast<uid_t>(-1);
    if (::fchown(file->fd, owner, status.st_gid) != 0) {
      // Not a member of the file's group: the replacement has the saver's own group.
    }
    ::fchmod(file->fd, status.st_mode & 07777);
  }
  cookie_io_functions_t functions{};
  functions.write = writeReplacing;
  functions.close = closeReplacing;
  FILE* stream = fopencookie(file, "w", functions);
  if (stream == nullptr) {
    const int error = errno;
    ::close(file->fd);
    ::unlink(file->temporaryPath.c_str());
    delete file;
    errno = error;
  }
  return stream;
}

bool replacesWholeFile(const char* mode) { return mode[0] == 'w' && std::strchr(mode, '+') == nullptr; }

}  // namespace

FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, mode_t newFileMode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    if (errs != nullptr) errs->setErrorPlusErrno(256, path == nullptr ? "" : path, mode == nullptr ? "" : mode);
    return nullptr;
  }
  std::string diskPath(path);
  for (char& c : diskPath) {
    if (c == '\\') c = '/';
  }
  FILE* file = replacesWholeFile(mode) ? openReplacing(diskPath, newFileMode) : std::fopen(diskPath.c_str(), mode);
  if (file == nullptr && errs != nullptr) errs->setErrorPlusErrno(256, path, mode);
  return file;
}

}  // namespace halvorn
