#include "platform/registry/hive_store.h"

#include "platform/registry/hive_text_reader.h"
#include "platform/registry/hive_text_writer.h"
#include "platform/file/file_save.h"
#include "platform/file/lock_file.h"
#include "platform/file/regular_file.h"
#include "platform/file/save_place.h"
#include "platform/win/system_messages.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace registry {

namespace {

using detail::KeyNode;

// How long a change waits for another process's change of the same hive.
constexpr int kLockWaitMilliseconds = 120000;

// A hive text larger than this is not one the system wrote; refuse it rather than read it.
constexpr off_t kMaxHiveFileBytes = off_t{256} * 1024 * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting whether the close succeeded.
  bool reset() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// The system's message texts are ASCII.
std::string asciiOf(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

LONG errorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    // A read-only medium says so: the change is refused for the medium, not for the account.
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// Whether an open was refused for what stands at the name: no regular file.
bool notRegular(int error) { return error == EINVAL || error == EISDIR || error == ENXIO; }

LONG makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errorFromErrno(errno);
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errorFromErrno(errno);
  return S_ISDIR(info.st_mode) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
}

// Reads the whole of an open hive file whose status is `info`.
LONG readOpenHiveFile(int fd, const struct stat& info, const std::string& path, std::string& text,
                      std::string* message) {
  text.clear();
  if (!S_ISREG(info.st_mode) || info.st_size > kMaxHiveFileBytes) {
    if (message) *message = "registry hive " + path + " is corrupt: not a regular file of a sane size";
    return ERROR_REGISTRY_CORRUPT;
  }
  text.reserve(static_cast<std::size_t>(info.st_size));
  std::vector<char> buffer(64 * 1024);
  while (true) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errorFromErrno(errno);
    if (got == 0) return ERROR_SUCCESS;
    if (text.size() + static_cast<std::size_t>(got) > static_cast<std::size_t>(kMaxHiveFileBytes)) {
      if (message) *message = "registry hive " + path + " is corrupt: file too large";
      return ERROR_REGISTRY_CORRUPT;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

LONG parseHive(const std::string& path, const std::string& text, KeyNode& root, std::string* message) {
  root.clear();
  std::string error;
  if (detail::readHiveText(text, root, error)) return ERROR_SUCCESS;
  root.clear();
  if (message) *message = "registry hive " + path + " is corrupt: " + error;
  return ERROR_REGISTRY_CORRUPT;
}

// Writes `text` by the one save: a temporary file beside the hive file reached, synced and
// renamed over it while every lock in `locks` still holds its lock file.
LONG replaceFile(const plat::file::SavePlace& place, const std::string& text,
                 std::initializer_list<const plat::file::LockFile*> locks) {
  plat::file::FileSave save(place.folder(), place.name(), 0600);
  if (!save.ok() || !save.write(text.data(), text.size()) || !save.commit(locks)) return errorFromErrno(save.error());
  return ERROR_SUCCESS;
}

// Reads the hive file reached by `place` (by its plain name in its folder, a link never
// followed there); a missing file gives ERROR_SUCCESS with `found` false.
LONG readPlacedHiveFile(const plat::file::SavePlace& place, std::string& text, bool& found) {
  text.clear();
  found = false;
  // The one open for reading: a named pipe or a device at the name is refused at once, never
  // waited on (with the hive's lock held, a wait would hold up every change for good).
  struct stat info {};
  FileDescriptor fd(plat::file::openForReading(place.folder(), place.name(), &info));
  if (!fd.valid()) {
    if (errno == ENOENT) return ERROR_SUCCESS;
    return notRegular(errno) ? ERROR_REGISTRY_CORRUPT : errorFromErrno(errno);
  }
  found = true;
  return readOpenHiveFile(fd.get(), info, place.path(), text, nullptr);
}

// The name of the lock file of the hive file `name`: "<hive>.lock" for "<hive>.hive".
std::string lockNameOf(const std::string& name) {
  static const std::string kSuffix = ".hive";
  const bool hive = name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
  return (hive ? name.substr(0, name.size() - kSuffix.size()) : name) + ".lock";
}

// Whether the hive file reached stands at the name given (no link led elsewhere).
bool atNamedPlace(const plat::file::SavePlace& place) {
  if (place.name() != place.namedName()) return false;
  struct stat reached {};
  struct stat named {};
  return place.folder().status(reached) && place.namedFolder().status(named) && reached.st_dev == named.st_dev &&
         reached.st_ino == named.st_ino;
}

// Removes the temporary files that saves left when their process ended between making and
// renaming them: those of the one save that no save holds and that bear its mark (the hives of a
// folder share it). A file that merely has such a name, or an older version's form of the hive's
// own name ("<hive>.<pid>.<hex>.tmp", "<hive>.tmp-XXXXXX"), proves nothing and is left alone.
void removeStaleTemporaries(const plat::file::Folder& folder) {
  if (folder.isOpen()) plat::file::FileSave::removeLeftovers(folder);
}

// What identifies one version of a hive file. Writers always put a new file in place by
// renaming, so a changed hive has a new inode and change time; an edit in place changes the
// modification time or size.
struct FileIdentity {
  static constexpr time_t kSettleSeconds = 2;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  struct timespec changed {};

  explicit FileIdentity(const struct stat& info)
      : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim),
        changed(info.st_ctim) {}

  // File times are coarse (a clock tick), so a file changed in place twice within one tick
  // could keep its identity. Only a file left alone for a while is trusted to be known by it.
  bool settled() const {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const time_t latest = std::max(modified.tv_sec, changed.tv_sec);
    return now.tv_sec - latest > kSettleSeconds;
  }

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// The parsed hives last read, by path. Readers share one immutable tree per file version, so a
// process asking for the same setting many times parses the file once, while any change to the
// file (by this process or another) is seen at the next call.
class SnapshotCache {
 public:
  std::shared_ptr<const KeyNode> find(const std::string& path, const FileIdentity& identity) {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto found = entries_.find(path);
    if (found == entries_.end() || !(found->second.identity == identity)) return nullptr;
    return found->second.root;
  }

  void store(const std::string& path, const FileIdentity& identity, std::shared_ptr<const KeyNode> root) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Processes rarely use more than a few registry folders; tests use many, one after another.
    if (entries_.size() >= kMaxEntries && entries_.find(path) == entries_.end()) entries_.clear();
    entries_.insert_or_assign(path, Entry{identity, std::move(root)});
  }

 private:
  static constexpr std::size_t kMaxEntries = 8;
  struct Entry {
    FileIdentity identity;
    std::shared_ptr<const KeyNode> root;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

SnapshotCache& snapshots() {
  static SnapshotCache cache;
  return cache;
}

}  // namespace

LONG HiveStore::directory(std::string& out) {
  const char* configured = std::getenv("HALVORN_REGISTRY_DIR");
  if (configured != nullptr && configured[0] != '\0') {
    out = configured;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return ERROR_PATH_NOT_FOUND;
    out = std::string(home) + "/.config/halvorn/registry";
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return ERROR_SUCCESS;
}

LONG HiveStore::filePath(Hive hive, std::string& out) {
  std::string folder;
  const LONG result = directory(folder);
  if (result != ERROR_SUCCESS) return result;
  out = folder + "/" + hiveName(hive) + ".hive";
  return ERROR_SUCCESS;
}

LONG HiveStore::load(Hive hive, std::shared_ptr<const KeyNode>& root, std::string* message) {
  std::string path;
  LONG result = filePath(hive, path);
  if (result != ERROR_SUCCESS) return result;
  // Opened without waiting: a named pipe, a device or a socket at the hive's name (any member of
  // a group registry folder may place one) is refused at once, as a corrupt hive.
  struct stat info {};
  FileDescriptor fd(plat::file::openRegularFile(path, O_RDONLY, 0, &info));
  if (!fd.valid()) {
    if (notRegular(errno)) {
      if (message) *message = "registry hive " + path + " is corrupt: not a regular file (a named pipe, a device, a socket or a folder)";
      return ERROR_REGISTRY_CORRUPT;
    }
    if (errno != ENOENT) return errorFromErrno(errno);
    root = std::make_shared<const KeyNode>();
    return ERROR_SUCCESS;
  }
  const FileIdentity identity(info);
  root = snapshots().find(path, identity);
  if (root) return ERROR_SUCCESS;

  std::string text;
  result = readOpenHiveFile(fd.get(), info, path, text, message);
  if (result != ERROR_SUCCESS) return result;
  auto parsed = std::make_shared<KeyNode>();
  result = parseHive(path, text, *parsed, message);
  if (result != ERROR_SUCCESS) return result;
  root = parsed;
  if (identity.settled()) snapshots().store(path, identity, root);
  return ERROR_SUCCESS;
}

namespace {

// Where a change was refused because the hive's lock file may not be opened for writing by this
// account (another account's, made without the group's write access): "; lock file <path>,
// owned by <account> (uid <n>), mode <octal>", for the operator to know whom to ask. Empty
// where the lock file is not the cause.
std::string lockFileRefusal(const std::string& hivePath) {
  const plat::file::SavePlace place(hivePath);
  if (!place.ok()) return std::string();
  const std::string lockName = lockNameOf(place.name());
  struct stat status {};
  if (::fstatat(place.folder().fd(), lockName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::faccessat(place.folder().fd(), lockName.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES)
    return std::string();
  std::string owner = "uid " + std::to_string(status.st_uid);
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(status.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr)
    owner = std::string(found->pw_name) + " (" + owner + ")";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  return "; lock file " + place.pathOf(lockName) + ", owned by " + owner + ", mode " + mode;
}

}  // namespace

std::string HiveStore::failureText(Hive hive, LONG result) {
  if (result == ERROR_SUCCESS) return std::string();
  std::string message;
  if (result == ERROR_REGISTRY_CORRUPT) {
    std::shared_ptr<const KeyNode> root;
    // Read again for the message; a file mended meanwhile falls through to the code's text.
    if (load(hive, root, &message) == ERROR_REGISTRY_CORRUPT && !message.empty()) return message;
  }
  std::string path;
  const bool placed = filePath(hive, path) == ERROR_SUCCESS;
  if (!placed) path = hiveName(hive);
  std::wstring text;
  if (!win::systemMessageText(static_cast<uint32_t>(result), text)) text = L"error " + std::to_wstring(result);
  std::string reason = "registry hive " + path + ": " + asciiOf(text);
  if (result == ERROR_ACCESS_DENIED && placed) reason += lockFileRefusal(path);
  return reason;
}

LONG HiveStore::update(Hive hive, const std::function<LONG(KeyNode&)>& change) {
  std::string folder;
  LONG result = directory(folder);
  if (result != ERROR_SUCCESS) return result;
  result = makeDirectories(folder);
  if (result != ERROR_SUCCESS) return result;
  const std::string base = folder + "/" + hiveName(hive);
  const std::string path = base + ".hive";

  // One hive file has one lock, whatever registry folder reaches it: a link of this account
  // (or root's) at the hive's name is resolved once, and the permanent lock file beside the file
  // reached is waited for in the kernel's queue. Reached through a link, the change also holds
  // the lock file beside the link, which older versions (and this one, before it followed the
  // link) lock: changes through both names exclude each other, and the lock beside the file is
  // always taken first, so two changes never wait for each other in a circle.
  const plat::file::SavePlace place(path);
  if (!place.ok()) return errorFromErrno(place.error());
  plat::file::LockFile::Options lockOptions;
  lockOptions.mode = 0600;
  lockOptions.wait = std::chrono::milliseconds(kLockWaitMilliseconds);
  lockOptions.sharedInGroupFolders = true;
  // A lock file is honoured only where it could be a lock of a saver of the hive: in a sticky
  // shared registry folder another account's file at its name is a plant, passed by; the hive
  // file itself is then locked instead.
  lockOptions.onlyHonouredOwners = true;
  lockOptions.guardedName = place.name();
  lockOptions.guardedFolder = &place.folder();
  plat::file::LockFile::Options ownLockOptions = lockOptions;
  ownLockOptions.lockGuardedWhenPlanted = true;
  const plat::file::LockFile lock(place.folder(), lockNameOf(place.name()), plat::file::LockFile::Exclusive,
                                  ownLockOptions);
  if (!lock.held()) return errorFromErrno(lock.error());
  std::unique_ptr<plat::file::LockFile> namedLock;
  if (!atNamedPlace(place)) {
    namedLock = std::make_unique<plat::file::LockFile>(place.namedFolder(), std::string(hiveName(hive)) + ".lock",
                                                       plat::file::LockFile::Exclusive, lockOptions);
    if (namedLock->planted()) namedLock.reset();
  }
  if (namedLock) {
    if (!namedLock->held()) return errorFromErrno(namedLock->error());
    removeStaleTemporaries(place.namedFolder());
  }
  removeStaleTemporaries(place.folder());

  std::string oldText;
  bool found = false;
  result = readPlacedHiveFile(place, oldText, found);
  if (result != ERROR_SUCCESS) return result;
  KeyNode root;
  if (found) result = parseHive(path, oldText, root, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = change(root);
  if (result != ERROR_SUCCESS) return result;
  const std::string newText = detail::writeHiveText(root);
  if (newText == oldText) return ERROR_SUCCESS;
  return replaceFile(place, newText, {&lock, namedLock.get()});
}

}  // namespace registry
