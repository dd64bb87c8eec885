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

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "core/pv_regular_file.h"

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

// The file a save must replace: the target of a symbolic link, else the path itself. A file of
// the security store is always the path itself.
std::string replacedPath(const std::string& path, bool storeFile) {
  struct stat status;
  if (storeFile || ::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

int createTemporaryBeside(const std::string& target, std::string& temporaryPath, mode_t newFileMode,
                          bool& notRegular) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const int fd = openRegularFileForWriting(temporaryPath, O_WRONLY | O_CREAT | O_EXCL, newFileMode,
                                             pv_links::refuse, &notRegular);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

FILE* openReplacing(const std::string& path, const pv_save_rules& rules, bool& notRegular) {
  notRegular = false;
  auto* file = new ReplacingFile;
  file->targetPath = replacedPath(path, rules.storeFile);
  // What the save replaces must be a regular file (for the store's files, one of one name at
  // the path itself): a pipe, a device or a folder is not a configuration file.
  struct stat replaced;
  const bool exists = (rules.storeFile ? ::lstat(file->targetPath.c_str(), &replaced)
                                       : ::stat(file->targetPath.c_str(), &replaced)) == 0;
  if (exists && (!S_ISREG(replaced.st_mode) || (rules.storeFile && replaced.st_nlink != 1))) {
    delete file;
    notRegular = true;
    errno = EINVAL;
    return nullptr;
  }
  file->fd = createTemporaryBeside(file->targetPath, file->temporaryPath, rules.newFileMode, notRegular);
  if (file->fd < 0) {
    const int error = errno;
    delete file;
    errno = error;
    return nullptr;
  }
  if (rules.onCreate) {
    rules.onCreate(file->fd);
  } else if (exists) {
    // The replacement (a file made just now) keeps the file's group, and when the superuser
    // saves, its owner too, so that the accounts that shared the file still share it; then
    // its permissions (a change of owner clears the set-id bits).
    const uid_t owner = ::geteuid() == 0 ? replaced.st_uid : static_cast<uid_t>(-1);
    if (::fchown(file->fd, owner, replaced.st_gid) != 0) {
      // Not a member of the file's group: the replacement has the saver's own group.
    }
    ::fchmod(file->fd, replaced.st_mode & 07777);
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

// The open flags of an fopen mode; -1 for a mode that fopen does not know.
int openFlagsOf(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r':
      return update ? O_RDWR : O_RDONLY;
    case 'w':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return -1;
  }
}

// A file opened in place (any mode but a plain "w"), through the one open of a regular file.
FILE* openInPlace(const std::string& path, const char* mode, mode_t newFileMode, bool& notRegular) {
  notRegular = false;
  const int flags = openFlagsOf(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = (flags & (O_WRONLY | O_RDWR)) == 0
                     ? openRegularFileForReading(path, &notRegular)
                     : openRegularFileForWriting(path, flags, newFileMode, pv_links::follow, &notRegular);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, mode_t newFileMode) {
  pv_save_rules rules;
  rules.newFileMode = newFileMode;
  return openConfigFile(path, mode, errs, rules);
}

FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, const pv_save_rules& rules) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    if (errs != nullptr) errs->setErrorPlusErrno(256, path == nullptr ? "" : path, mode == nullptr ? "" : mode);
    return nullptr;
  }
  std::string diskPath(path);
  for (char& c : diskPath) {
    if (c == '\\') c = '/';
  }
  bool notRegular = false;
  FILE* file = replacesWholeFile(mode) ? openReplacing(diskPath, rules, notRegular)
                                       : openInPlace(diskPath, mode, rules.newFileMode, notRegular);
  if (file == nullptr && errs != nullptr) {
    if (notRegular) {
      errs->setError(PV_ERR_NOT_REGULAR_FILE_WRITTEN, path);
    } else {
      errs->setErrorPlusErrno(256, path, mode);
    }
  }
  return file;
}

}  // namespace halvorn
