#include "core/pv_open_config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "core/pv_regular_file.h"
#include "core/pv_save_guard.h"
#include "core/pv_save_place.h"
#include "platform/file/file_save.h"

namespace halvorn {
namespace {

// A file written by the one save and renamed over its target when closed whole. The target is
// the place the save's guard worked out (pv_save_rules::place), or one worked out here (a link
// of this account or of root followed, another account's refused).
struct ReplacingFile {
  ReplacingFile(const std::string& path, const pv_save_rules& rules)
      : locks({rules.lock, rules.olderLock}), together(rules.together), sweep(!rules.sweptByItsStore) {
    locks.insert(locks.end(), rules.moreLocks.begin(), rules.moreLocks.end());
    const pv_save_place* at = rules.place;
    if (at == nullptr) {
      ownPlace = std::make_unique<pv_save_place>(path);
      at = ownPlace.get();
    }
    if (!at->ok()) {
      placeError = at->error();
      placeRefusal = at->refusal();
      return;
    }
    // The save holds its own folder: one saved with the other files of its change outlives this.
    save = std::make_unique<plat::file::FileSave>(at->folder().duplicate(), at->name(), rules.newFileMode);
    // The file replaced is the one the guard compared, never one put there since.
    if (rules.compared != nullptr && save->ok() && !isFileOf(save->replaced(), *rules.compared)) {
      save.reset();
      placeError = ESTALE;
      placeRefusal = plat::file::refusalReason(ESTALE);
    }
  }
  static bool isFileOf(const struct stat* replaced, const pv_file_stamp& stamp) {
    if (replaced == nullptr) return !stamp.exists;
    return stamp.exists && replaced->st_dev == stamp.device && replaced->st_ino == stamp.inode;
  }
  bool ok() const { return save != nullptr && save->ok(); }
  int error() const { return save != nullptr ? save->error() : placeError; }

  std::vector<const plat::file::LockFile*> locks;
  plat::file::SaveSet* together;
  bool sweep;
  std::unique_ptr<pv_save_place> ownPlace;
  std::unique_ptr<plat::file::FileSave> save;
  int placeError = 0;
  std::string placeRefusal;
};

ssize_t writeReplacing(void* cookie, const char* data, size_t size) {
  auto* file = static_cast<ReplacingFile*>(cookie);
  return file->save->write(data, size) ? static_cast<ssize_t>(size) : -1;
}

int closeReplacing(void* cookie) {
  auto* file = static_cast<ReplacingFile*>(cookie);
  // Saved with the other files of its change, when they are all written.
  if (file->together != nullptr) {
    file->together->add(std::move(file->save));
    delete file;
    return 0;
  }
  // Under the locks that guard the file, checked again just before the rename.
  const bool ok = file->save->commit(file->locks);
  if (!ok) errno = file->save->error();
  // What saves of this folder cut short left goes after a save that succeeded (only what is
  // provably a dead save's own: FileSave::removeLeftovers). The store's files and sessions are
  // swept under the store's own locks by their own roads.
  if (ok && file->sweep) plat::file::FileSave::removeLeftovers(file->save->folder());
  delete file;
  return ok ? 0 : EOF;
}

// What a save replaces must be a regular file or nothing, at the place of pv_save_place.h; the number
// of its names does not matter, since the save replaces the name and a second name keeps the
// old content. `refusal` receives the reason of a refusal (empty for the system's own errors).
FILE* openReplacing(const std::string& path, const pv_save_rules& rules, std::string& refusal) {
  refusal.clear();
  auto* file = new ReplacingFile(path, rules);
  if (!file->ok()) {
    const int error = file->error();
    if (!file->placeRefusal.empty()) {
      refusal = file->placeRefusal;
    } else if (plat::file::refusalReason(error) != nullptr) {
      refusal = plat::file::refusalReason(error);
    }
    delete file;
    errno = error;
    return nullptr;
  }
  // A file replaced hands its access on to the new one at the commit (the one save's rule).
  if (rules.onCreate) rules.onCreate(file->save->fd());
  cookie_io_functions_t functions{};
  functions.write = writeReplacing;
  functions.close = closeReplacing;
  FILE* stream = fopencookie(file, "w", functions);
  if (stream == nullptr) {
    const int error = errno;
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
FILE* openInPlace(const std::string& path, const char* mode, mode_t newFileMode, std::string& refusal) {
  refusal.clear();
  bool notRegular = false;
  const int flags = openFlagsOf(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = (flags & (O_WRONLY | O_RDWR)) == 0
                     ? openRegularFileForReading(path, &notRegular)
                     : openRegularFileForWriting(path, flags, newFileMode, pv_links::follow, &notRegular);
  if (fd < 0) {
    if (notRegular && plat::file::refusalReason(errno) != nullptr) refusal = plat::file::refusalReason(errno);
    return nullptr;
  }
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
  // The name is the bytes given, as on every read: a '\\' is an ordinary byte of a name.
  const std::string diskPath(path);
  std::string refusal;
  FILE* file = replacesWholeFile(mode) ? openReplacing(diskPath, rules, refusal)
                                       : openInPlace(diskPath, mode, rules.newFileMode, refusal);
  if (file == nullptr && errs != nullptr) {
    if (!refusal.empty()) {
      errs->setError(PV_ERR_NOT_REGULAR_FILE_WRITTEN, path, refusal.c_str());
    } else {
      errs->setErrorPlusErrno(256, path, mode);
    }
  }
  return file;
}

}  // namespace halvorn
