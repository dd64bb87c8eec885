#include "platform/file/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/file/lock_file.h"

namespace plat {
namespace file {
namespace {

// The birth time of `name` in the folder `folderFd` in nanoseconds, or -1 where the file system
// keeps none.
long long birthOf(int folderFd, const std::string& name) {
  struct statx info {};
  if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0) return -1;
  if ((info.stx_mask & STATX_BTIME) == 0) return -1;
  return static_cast<long long>(info.stx_btime.tv_sec) * 1000000000LL + info.stx_btime.tv_nsec;
}

// A save cut short at one of its steps is what the tests of leftovers need: where a test has
// named the step (FileSave::stopAtStepForTests: "made", "synced", "checked", "renamed",
// "committed"), the process stops itself there (SIGSTOP), for the test to end it at that very
// point or let it go on. No program names one, and nothing outside the process can.
std::atomic<const char*> gStopStep{nullptr};

void reachStep(const char* step) {
  const char* wanted = gStopStep.load(std::memory_order_relaxed);
  if (wanted == nullptr) return;
  // One step, or several parted by '|' (the first of them that a save reaches).
  const std::size_t length = std::strlen(step);
  for (const char* at = wanted; *at != '\0';) {
    const char* end = std::strchr(at, '|');
    if (end == nullptr) end = at + std::strlen(at);
    if (static_cast<std::size_t>(end - at) == length && std::strncmp(at, step, length) == 0) {
      ::raise(SIGSTOP);
      return;
    }
    at = *end == '|' ? end + 1 : end;
  }
}

const char kTemporaryPrefix[] = ".~";
const char kTemporarySuffix[] = ".tmp";
// Where a file system cannot make a file without a name (O_TMPFILE), the temporary file is made
// at ".~<16 hex digits>.new" and is given its ".tmp" name only once locked and marked: a file of
// the making name is always empty, and one that nobody holds locked is what a save ended before
// its rename to the ".tmp" name left (no version before this one makes such names).
const char kMakingSuffix[] = ".new";
constexpr std::size_t kTemporaryDigits = 16;
constexpr int kMostNameTries = 100;
// The mark of a save's temporary file, put on it through the save's descriptor once it is
// locked and taken off the new file only after the rename: its value is the temporary's own
// name, so the new file, marked for a moment at the target's name, is never taken for a
// leftover. A file that merely has such a name (a user's, or an older version's temporary)
// lacks it.
const char kSaveMark[] = "user.halvorn.save";

// ".~<16 hex digits>.tmp": never the name of another's save, and of one short length.
std::string newTemporaryName(const char* suffix = kTemporarySuffix) {
  static std::atomic<unsigned long long> counter{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  unsigned long long value = counter.fetch_add(0x9E3779B97F4A7C15ULL) ^ (static_cast<unsigned long long>(::getpid()) << 40);
  std::string digits(kTemporaryDigits, '0');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, value >>= 4) *it = kDigits[value & 0xF];
  return kTemporaryPrefix + digits + suffix;
}

// The ".tmp" name of the making name `making` (the same digits).
std::string temporaryNameOfMaking(const std::string& making) {
  return making.substr(0, making.size() - (sizeof kMakingSuffix - 1)) + kTemporarySuffix;
}

bool hexDigits(const std::string& text, std::size_t from, std::size_t count) {
  return text.size() >= from + count &&
         text.find_first_not_of("0123456789abcdef", from) >= from + count;
}

// Whether `name` is ".~<16 hex digits>" followed by `suffix`.
bool isSaveNameWith(const std::string& name, const char* suffix) {
  const std::size_t prefix = sizeof kTemporaryPrefix - 1;
  const std::size_t suffixSize = std::strlen(suffix);
  return name.size() == prefix + kTemporaryDigits + suffixSize && name.compare(0, prefix, kTemporaryPrefix) == 0 &&
         hexDigits(name, prefix, kTemporaryDigits) && name.compare(prefix + kTemporaryDigits, suffixSize, suffix) == 0;
}

bool isMakingName(const std::string& name) { return isSaveNameWith(name, kMakingSuffix); }

// "<target>.<pid>.<16 hex digits>.tmp", the temporary name of older versions.
bool isOlderTemporaryNameOf(const std::string& name, const std::string& target) {
  const std::string prefix = target + ".";
  const std::string suffix = kTemporarySuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dot = middle.find('.');
  if (dot == std::string::npos || dot == 0 || middle.size() - dot - 1 != kTemporaryDigits) return false;
  return middle.find_first_not_of("0123456789") == dot &&
         middle.find_first_not_of("0123456789abcdef", dot + 1) == std::string::npos;
}

bool lockWhole(int fd, short type) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &request) == 0;
}

// The commit lock of a replaced file: an exclusive lock of one byte far past any content
// (kCommitLockStart), which a save takes on the file it replaces from just before its last
// checks until after its rename. A save's new file is locked whole from its making until after
// the rename, so the byte is locked on whatever file the name names while a save commits, and
// savers that began from one file put their files in place one at a time: the second finds the
// name no longer names the file it began from, and is refused.
// An exclusive lock can be taken only through a descriptor open for writing, so only an account
// that may write the file itself can hold it. Any reader may hold a shared lock on the byte
// (every byte can be locked shared through a read-only descriptor): a save never waits on
// one, and goes on under the locks it holds (its lock files), as saves did before this lock.
// The system's own readers take no lock on such files.
constexpr std::chrono::milliseconds kCommitLockWait{2000};
constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;
constexpr std::chrono::microseconds kCommitLockFirstPause{200};
constexpr std::chrono::microseconds kCommitLockLongestPause{4000};

struct flock commitLockRequest(short type) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = FileSave::kCommitLockStart;
  request.l_len = 1;
  return request;
}

void pauseFor(std::chrono::microseconds length) {
  struct timespec rest {};
  rest.tv_sec = static_cast<time_t>(length.count() / 1000000);
  rest.tv_nsec = static_cast<long>(length.count() % 1000000) * 1000;
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

bool names(const Folder& folder, const std::string& name, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The mark of a save's temporary file on a file system that keeps no extended attributes (a
// ramfs, some network and removable media): the sticky bit of its mode (S_ISVTX, which means
// nothing on a regular file to Linux), set through the save's descriptor. Only the file's owner
// or root can change a mode, so no reader (a backup, an indexer, `cat`) undoes it, as reads
// undid the time of last access that older versions set (one second after the epoch and a
// number of nanoseconds that the name gives): that time is still taken for a mark of theirs.
constexpr time_t kTimeMarkSeconds = 1;

long timeMarkOf(const std::string& name) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ULL;
  return static_cast<long>(hash % 1000000000ULL);
}

bool hasTimeMark(const struct stat& status, const std::string& name) {
  return status.st_atim.tv_sec == kTimeMarkSeconds && status.st_atim.tv_nsec == timeMarkOf(name);
}

bool hasModeMark(const struct stat& status) { return S_ISREG(status.st_mode) && (status.st_mode & S_ISVTX) != 0; }

bool markByMode(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  if (hasModeMark(status)) return true;
  return ::fchmod(fd, (status.st_mode & 07777) | S_ISVTX) == 0 && ::fstat(fd, &status) == 0 && hasModeMark(status);
}

// Marks the file open as `fd` as the temporary of a save named `name`: the extended attribute,
// else (a file system without them) the sticky bit of its mode. Which of the two took is set.
void mark(int fd, const std::string& name, bool& byAttribute, bool& byMode) {
  byAttribute = ::fsetxattr(fd, kSaveMark, name.data(), name.size(), 0) == 0;
  byMode = !byAttribute && markByMode(fd);
}

// The attributes of a replaced file that the new file is given: its access list and the
// attributes of its users (an operator's, a backup tool's, a desktop's). The save's own mark is
// the save's; the system's other name spaces (security labels, the kernel's own) are set by the
// system itself for every new file.
const char kAccessList[] = "system.posix_acl_access";

bool isKeptAttribute(const std::string& name) {
  return name == kAccessList || (name.compare(0, 5, "user.") == 0 && name != kSaveMark);
}

// Whether the file open as `fd` has an access list of its own.
bool hasAccessList(int fd) {
  return ::fgetxattr(fd, kAccessList, nullptr, 0) > 0;
}

// An access list as the file system hands it (a version word, then entries of a tag, the
// permissions and an id, all little-endian) with the entry of the file's owning group given no
// permission: the file's group is then another than the one the list was made for.
void withoutOwningGroupAccess(std::string& list) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr unsigned kOwningGroup = 0x04;
  if (list.size() < kHeader || (list.size() - kHeader) % kEntry != 0) return;
  for (std::size_t at = kHeader; at + kEntry <= list.size(); at += kEntry) {
    const unsigned tag = static_cast<unsigned char>(list[at]) | (static_cast<unsigned char>(list[at + 1]) << 8);
    if (tag == kOwningGroup) list[at + 2] = list[at + 3] = '\0';
  }
}

// The extended attributes of one file, read through a descriptor of it: one opened for reading,
// or, where the account may not read the file (its access list needs no read permission), a
// descriptor of its place (O_PATH), whose attributes are read through the process's own
// descriptor folder.
class AttributeSource {
 public:
  AttributeSource(const Folder& folder, const std::string& name, const struct stat& expected) {
    fd_ = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0 && errno == EACCES) {
      fd_ = ::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      byPath_ = fd_ >= 0;
    }
    struct stat status {};
    if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || status.st_dev != expected.st_dev ||
                     status.st_ino != expected.st_ino || !S_ISREG(status.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~AttributeSource() {
    if (fd_ >= 0) ::close(fd_);
  }
  AttributeSource(const AttributeSource&) = delete;
  AttributeSource& operator=(const AttributeSource&) = delete;
  bool ok() const { return fd_ >= 0; }

  // The names of its attributes; false with errno set.
  bool names(std::vector<std::string>& out) const {
    out.clear();
    std::vector<char> buffer(1024);
    for (;;) {
      const ssize_t length = byPath_ ? ::listxattr(path().c_str(), buffer.data(), buffer.size())
                                     : ::flistxattr(fd_, buffer.data(), buffer.size());
      if (length >= 0) {
        for (ssize_t at = 0; at < length;) {
          const std::string name(buffer.data() + at);
          at += static_cast<ssize_t>(name.size()) + 1;
          if (!name.empty()) out.push_back(name);
        }
        return true;
      }
      if (errno == ENOTSUP) return true;  // no attributes on this file system
      if (errno != ERANGE || buffer.size() >= (1u << 20)) return false;
      buffer.resize(buffer.size() * 4);
    }
  }

  // The value of `name`; false with errno set (ENODATA: gone meanwhile).
  bool value(const std::string& name, std::string& out) const {
    std::vector<char> buffer(256);
    for (;;) {
      const ssize_t length = byPath_ ? ::getxattr(path().c_str(), name.c_str(), buffer.data(), buffer.size())
                                     : ::fgetxattr(fd_, name.c_str(), buffer.data(), buffer.size());
      if (length >= 0) {
        out.assign(buffer.data(), static_cast<std::size_t>(length));
        return true;
      }
      if (errno != ERANGE || buffer.size() >= (1u << 20)) return false;
      buffer.resize(buffer.size() * 4);
    }
  }

 private:
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  int fd_ = -1;
  bool byPath_ = false;
};

// Gives the file made without a name (O_TMPFILE) open as `fd` the name `name` in `folder`; a name
// that is there already is never replaced (EEXIST). By the descriptor itself where the account
// may, else through the process's own descriptor folder.
bool linkUnnamed(int fd, const Folder& folder, const std::string& name) {
  if (::linkat(fd, "", folder.fd(), name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Renames `from` to `to` in `folder` only while `to` names nothing.
bool renameNoReplace(const Folder& folder, const std::string& from, const std::string& to) {
  const int at = folder.fd();
  if (::renameat2(at, from.c_str(), at, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse a name in the rename: a second name, then the first goes;
  // one without second names either (FAT media): a plain rename while nothing is at `to`
  // (a name of 16 random digits, which no one else makes).
  if (::linkat(at, from.c_str(), at, to.c_str(), 0) == 0) {
    (void)::unlinkat(at, from.c_str(), 0);
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat there {};
  if (::fstatat(at, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return errno == ENOENT && ::renameat(at, from.c_str(), at, to.c_str()) == 0;
}

// Whether the file open as `fd` bears the mark of a save whose temporary is named `name`.
bool markedAs(int fd, const std::string& name) {
  char value[64];
  const ssize_t length = ::fgetxattr(fd, kSaveMark, value, sizeof value);
  if (length > 0 && static_cast<std::size_t>(length) == name.size() && name.compare(0, name.size(), value, name.size()) == 0)
    return true;
  // The sticky bit is a save's mark only on a file system that keeps no extended attributes
  // (where a save marks by it): elsewhere a file of a temporary's name with that bit is a
  // user's (a copy of one, a file made so on purpose), never swept.
  const bool noAttributes = length < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP);
  struct stat status {};
  return ::fstat(fd, &status) == 0 && ((noAttributes && hasModeMark(status)) || hasTimeMark(status, name));
}

// Removes the regular file `name` of `folder` when it is a save's leftover: locked here first
// (no save holds it: a save holds its temporary from its making until after its rename),
// marked as a save's temporary of that name, and removed only while the name still names it.
// A file of a making name needs no mark: a save writes nothing into it, and takes it for its own
// only once it holds it locked and finds it still at its name, so a making file removed before
// (an empty one that nobody holds) costs a live save nothing but another name.
bool removeLeftover(const Folder& folder, const std::string& name) {
  const int fd = ::openat(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat status {};
  const bool making = isMakingName(name);
  const bool removed = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && lockWhole(fd, F_WRLCK) &&
                       (making ? ::fstat(fd, &status) == 0 && status.st_size == 0 : markedAs(fd, name)) &&
                       names(folder, name, fd) && ::unlinkat(folder.fd(), name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

std::string FileSave::newMakingName() { return newTemporaryName(kMakingSuffix); }

bool FileSave::isTemporaryName(const std::string& name) { return isSaveNameWith(name, kTemporarySuffix); }

bool FileSave::isTemporaryNameOf(const std::string& name, const std::string& target) {
  return isTemporaryName(name) || isMakingName(name) || isOlderTemporaryNameOf(name, target);
}

int FileSave::removeLeftovers(const Folder& folder) {
  std::vector<std::string> found;
  const int fd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
  DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (listing == nullptr) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  ::rewinddir(listing);
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (isTemporaryName(name) || isMakingName(name)) found.push_back(name);
  }
  ::closedir(listing);
  int removed = 0;
  for (const std::string& name : found) removed += removeLeftover(folder, name) ? 1 : 0;
  return removed;
}

FileSave::FileSave(const Folder& folder, const std::string& name, mode_t newFileMode) : folder_(&folder) {
  begin(name, newFileMode);
}

FileSave::FileSave(Folder&& folder, const std::string& name, mode_t newFileMode)
    : ownFolder_(std::move(folder)), folder_(&ownFolder_) {
  begin(name, newFileMode);
}

FileSave::FileSave(const std::string& path, mode_t newFileMode, LinkAtPath links) : folder_(&ownFolder_) {
  std::string name;
  if (!placeOf(path, links, ownFolder_, name)) {
    error_ = errno;
    return;
  }
  begin(name, newFileMode);
}

FileSave::~FileSave() { abandon(); }

void FileSave::begin(const std::string& name, mode_t newFileMode) {
  if (!isPlainName(name)) {
    error_ = EXDEV;
    return;
  }
  name_ = name;
  if (::fstatat(folder_->fd(), name.c_str(), &replaced_, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(replaced_.st_mode)) {
      error_ = ELOOP;
    } else if (S_ISDIR(replaced_.st_mode)) {
      error_ = EISDIR;
    } else if (!S_ISREG(replaced_.st_mode)) {
      error_ = EINVAL;
    }
    if (error_ != 0) return;
    replacedExists_ = true;
    replacedBirth_ = birthOf(folder_->fd(), name);
  } else if (errno != ENOENT) {
    error_ = errno;
    return;
  }
  if (!makeUnnamed(newFileMode)) makeNamed(newFileMode);
  if (fd_ < 0) {
    temporaryName_.clear();
    return;
  }
  reachStep("made");
}

// The temporary file made without a name (O_TMPFILE), locked, marked, and only then given its
// name in the folder: no file of the save is ever at a name unlocked or unmarked, so a save
// ended at any step leaves nothing or its marked temporary. False (nothing made) where the file
// system cannot make a file without a name or give it one by descriptor: the named way then.
bool FileSave::makeUnnamed(mode_t newFileMode) {
  const int fd = ::openat(folder_->fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, newFileMode);
  if (fd < 0) return false;
  struct stat status {};
  bool made = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && lockWhole(fd, F_WRLCK);
  for (int attempt = 0; made && attempt < kMostNameTries; ++attempt) {
    const std::string name = newTemporaryName();
    mark(fd, name, markedByAttribute_, markedByMode_);
    if (linkUnnamed(fd, *folder_, name)) {
      if (names(*folder_, name, fd)) {
        fd_ = fd;
        temporaryName_ = name;
        return true;
      }
      continue;
    }
    made = errno == EEXIST;
  }
  ::close(fd);
  markedByAttribute_ = markedByMode_ = false;
  return false;
}

// The temporary file made at a making name (".~<hex>.new") with O_EXCL by the one open, locked
// at once and still at its name once locked (a sweep may have taken the unlocked empty file
// between the make and the lock: another name is then made), marked, and renamed to its ".tmp"
// name: a save ended before that rename leaves an empty file of the making name, which the
// next sweep removes; after it, its marked temporary. error_ set when nothing could be made.
void FileSave::makeNamed(mode_t newFileMode) {
  for (int attempt = 0; attempt < kMostNameTries; ++attempt) {
    const std::string making = newTemporaryName(kMakingSuffix);
    const std::string name = temporaryNameOfMaking(making);
    int fd = openForWriting(*folder_, making, O_RDWR | O_CREAT | O_EXCL, newFileMode, false);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    const bool locked = lockWhole(fd, F_WRLCK);
    bool atItsName = names(*folder_, making, fd);
    int failure = EEXIST;  // another name is tried
    if (locked && atItsName) {
      // Marked under its lock, then given its name: a marked file is never one a sweep could
      // lock while its save is at work.
      mark(fd, name, markedByAttribute_, markedByMode_);
      if (renameNoReplace(*folder_, making, name)) {
        if (names(*folder_, name, fd)) {
          fd_ = fd;
          temporaryName_ = name;
          return;
        }
      } else if (errno != EEXIST) {
        failure = errno;
      }
      atItsName = names(*folder_, making, fd);
    }
    // This save's own file (made exclusively, still at its name) goes before another name is
    // tried: nothing of it is left behind.
    if (atItsName) ::unlinkat(folder_->fd(), making.c_str(), 0);
    ::close(fd);
    markedByAttribute_ = markedByMode_ = false;
    errno = failure;
    if (failure != EEXIST) break;
  }
  error_ = errno != 0 ? errno : EIO;
}

void FileSave::keepAccessOfReplaced() {
  if (fd_ < 0 || !replacedExists_ || error_ != 0) return;
  // The access as it stands now (a chmod or chgrp made while the save was at work counts),
  // while the name still names the file replaced; else as it stood when the save began.
  struct stat access = replaced_;
  struct stat now {};
  if (::fstatat(folder_->fd(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == replaced_.st_dev &&
      now.st_ino == replaced_.st_ino && S_ISREG(now.st_mode))
    access = now;
  // The accounts that shared the file still share it: its group, and when the superuser
  // saves, its owner too; then its access list and its users' attributes; then its permissions
  // (a change of owner clears the set-id bits). Where the file has an access list, the group's
  // bits of its mode are the list's mask: set after the list, they leave the mask, and with it
  // the group's own entry, as they were.
  struct stat mine {};
  if (::fstat(fd_, &mine) != 0) return;
  const uid_t owner = ::geteuid() == 0 ? access.st_uid : static_cast<uid_t>(-1);
  bool groupKept = mine.st_gid == access.st_gid;
  if ((owner != static_cast<uid_t>(-1) && mine.st_uid != owner) || !groupKept) {
    // Not a member of the file's group, the saver cannot give the new file that group: it has
    // the saver's own (or the folder's). That group never had the old file's group access, so
    // it is given none (the group's bits, or the access list's entry of the owning group).
    groupKept = ::fchown(fd_, owner, access.st_gid) == 0 || groupKept;
  }
  if (!keepAttributesOf(access, groupKept)) return;
  keptMode_ = access.st_mode & 07777;
  if (!groupKept && !hasAccessList(fd_)) keptMode_ &= ~static_cast<mode_t>(S_IRWXG);
  (void)::fchmod(fd_, keptMode_ | (markedByMode_ ? S_ISVTX : 0));
}

// The replaced file's access list and user attributes, given to the new file; and an access list
// the new file took from its folder's default list, which the replaced file had not, taken off
// (the new file never gives more access than the old one did). False with error_ set
// (kAttributesNotKept) where what the old file had cannot be given to the new one.
bool FileSave::keepAttributesOf(const struct stat& replaced, bool groupKept) {
  const AttributeSource source(*folder_, name_, replaced);
  // The file gone or replaced meanwhile: the check before the rename refuses the save.
  if (!source.ok()) return true;
  std::vector<std::string> names;
  if (!source.names(names)) {
    error_ = kAttributesNotKept;
    return false;
  }
  bool hadAccessList = false;
  for (const std::string& name : names) {
    if (!isKeptAttribute(name)) continue;
    std::string value;
    if (!source.value(name, value)) {
      if (errno == ENODATA) continue;
      error_ = kAttributesNotKept;
      return false;
    }
    if (name == kAccessList && !groupKept) withoutOwningGroupAccess(value);
    if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0) {
      error_ = kAttributesNotKept;
      return false;
    }
    hadAccessList = hadAccessList || name == kAccessList;
  }
  if (!hadAccessList && ::fremovexattr(fd_, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP) {
    error_ = kAttributesNotKept;
    return false;
  }
  return true;
}

void FileSave::stopAtStepForTests(const char* step) { gStopStep.store(step, std::memory_order_relaxed); }

bool FileSave::write(const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool FileSave::commit(const LockFile* guard, int* kept) { return commit({guard}, kept); }

bool FileSave::commit(std::initializer_list<const LockFile*> guards, int* kept) {
  return commit(std::vector<const LockFile*>(guards), kept);
}

bool FileSave::commit(const std::vector<const LockFile*>& guards, int* kept) {
  if (kept != nullptr) *kept = -1;
  // Beyond the caller's locks, only the commit lock of the file replaced, which no mere reader
  // can hold against it: a lock that any account able to read the folder could hold (a flock
  // of the folder) would make every save hostage to it.
  const bool placed = flush() && lockCommit(guards) && check(guards) && putInPlace();
  if (!placed) {
    abandon();
    return false;
  }
  finish(kept);
  return true;
}

bool FileSave::flush() {
  if (fd_ < 0) return false;
  // Those who shared the file replaced share the new one, whichever saver saves it.
  if (error_ == 0) keepAccessOfReplaced();
  // A caller's own mode for a new file leaves the mark on, where the mark is the mode's.
  if (error_ == 0 && markedByMode_ && !markByMode(fd_)) markedByMode_ = false;
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (error_ != 0) return false;
  reachStep("synced");
  return true;
}

// The commit lock of the file replaced (above), taken through a descriptor of that very file
// open for writing. Nothing to take where nothing is replaced (the rename then refuses a name
// that is there), or where a guard locks the file itself (a project's archive lock, a store's
// file locked in place of a planted lock file): that guard orders its savers already, and a
// second lock of this process on the file would conflict with it. Where the file cannot be opened
// for writing (its mode keeps even its owner out, a read-only medium) or is no longer the file
// replaced, the save goes on without it: the locks of the caller order the savers, and the
// check refuses a file that changed. A shared lock on the byte (a reader's) is passed by. An
// exclusive one (another save's commit, a few milliseconds) is waited for, up to
// kCommitLockWait; then the save is refused (EBUSY), the old file kept. A process's lock (not an
// open file's) is no save's, and is passed by like a reader's.
bool FileSave::lockCommit(const std::vector<const LockFile*>& guards) {
  if (fd_ < 0 || error_ != 0) return false;
  if (!replacedExists_ || commitLockFd_ >= 0) return true;
  for (const LockFile* guard : guards) {
    struct stat locked {};
    if (guard != nullptr && guard->fd() >= 0 && ::fstat(guard->fd(), &locked) == 0 &&
        locked.st_dev == replaced_.st_dev && locked.st_ino == replaced_.st_ino)
      return true;
  }
  // On an overlay an open for writing copies a file of the lower layer up, a new file at the
  // name: there the save does without (its lock file orders it, as before).
  struct statfs system {};
  if (::fstatfs(folder_->fd(), &system) == 0 && system.f_type == kOverlayMagic) return true;
  struct stat opened {};
  const int fd = openForWriting(*folder_, name_, O_RDWR, 0, false, nullptr, &opened);
  if (fd < 0) return true;
  if (opened.st_dev != replaced_.st_dev || opened.st_ino != replaced_.st_ino) {
    ::close(fd);
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + kCommitLockWait;
  std::chrono::microseconds longest = kCommitLockFirstPause;
  bool waited = false;
  for (;;) {
    struct flock request = commitLockRequest(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &request) == 0) {
      commitLockFd_ = fd;
      return true;
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) break;
    struct flock holder = commitLockRequest(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &holder) != 0) break;
    if (holder.l_type == F_UNLCK) {  // let go meanwhile: tried again at once, within the same bound
      if (std::chrono::steady_clock::now() < deadline) continue;
      ::close(fd);
      error_ = EBUSY;
      return false;
    }
    if (holder.l_type == F_RDLCK) break;     // a reader's: passed by
    // A process's own lock (fcntl's F_SETLK, lockf, an editor's or a script's lock of the whole
    // file) is no save's: saves lock by their open file only, which the kernel shows with no
    // process (-1). Passed by, as before this lock: any account that may write the file (one it
    // was shared with, a mode 0666) could otherwise hold every save a while and refuse it.
    if (holder.l_pid > 0) break;
    if (!waited) {
      waited = true;
      reachStep("waiting");
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ::close(fd);
      error_ = EBUSY;
      return false;
    }
    pauseFor(std::min<std::chrono::microseconds>(
        longest, std::chrono::duration_cast<std::chrono::microseconds>(deadline - now) + std::chrono::microseconds(1)));
    longest = std::min(longest * 2, kCommitLockLongestPause);
  }
  ::close(fd);
  return true;
}

void FileSave::unlockCommit() {
  if (commitLockFd_ >= 0) ::close(commitLockFd_);
  commitLockFd_ = -1;
}

// The lock that guards the target is checked under it, just before the rename, and the target
// must still be the file the save began from: a save never puts its file over one that another
// put there meanwhile (a writer whose lock was taken from under it, before this check).
bool FileSave::check(const std::vector<const LockFile*>& guards) {
  if (fd_ < 0 || error_ != 0) return false;
  for (const LockFile* guard : guards) {
    if (guard != nullptr && !guard->stillHeld()) error_ = ESTALE;
  }
  if (error_ == 0 && !replacesWhatItBeganFrom()) error_ = ESTALE;
  // Its own temporary file, still at its name (an operator's clean-up may have taken it).
  if (error_ == 0 && !names(*folder_, temporaryName_, fd_)) error_ = ENOENT;
  return error_ == 0;
}

// A plain rename over the file that the checks found at the target; one that began from
// nothing is renamed only while the name still names nothing (where the file system cannot
// refuse a name that is there, a plain rename: the check before it stands). Nothing of the old
// file is ever moved to another name, so a save ended at any step leaves at most its own
// temporary file, still marked (the mark comes off the new file only after the rename), which
// the next sweep removes.
bool FileSave::putInPlace() {
  if (fd_ < 0 || error_ != 0) return false;
  reachStep("checked");
  const int at = folder_->fd();
  int result = 0;
  if (replacedExists_) {
    result = ::renameat(at, temporaryName_.c_str(), at, name_.c_str());
  } else {
    result = ::renameat2(at, temporaryName_.c_str(), at, name_.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
      result = ::renameat(at, temporaryName_.c_str(), at, name_.c_str());
    else if (result != 0 && errno == EEXIST)
      errno = ESTALE;
  }
  if (result != 0) {
    error_ = errno;
    return false;
  }
  temporaryName_.clear();
  renamed_ = true;
  reachStep("renamed");
  unmark();
  return true;
}

// The mark comes off the new file through its descriptor. A file whose mode keeps even its
// owner from writing it (0444) keeps its owner from changing its marks too: its owner's write
// permission is given back for the moment of the change.
void FileSave::unmark() {
  if (markedByAttribute_ && ::fremovexattr(fd_, kSaveMark) != 0 && (errno == EACCES || errno == EPERM)) {
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && ::fchmod(fd_, (status.st_mode | S_IWUSR) & 07777) == 0) {
      (void)::fremovexattr(fd_, kSaveMark);
      (void)::fchmod(fd_, status.st_mode & 07777);
    }
  }
  if (markedByMode_) {
    struct stat status {};
    if (::fstat(fd_, &status) == 0) {
      const mode_t sticky = keptMode_ != static_cast<mode_t>(-1) ? (keptMode_ & S_ISVTX) : 0;
      (void)::fchmod(fd_, (status.st_mode & 07777 & ~S_ISVTX) | sticky);
    }
  }
}

void FileSave::finish(int* kept) {
  // The name names the new file, locked whole through fd_ until the close below.
  unlockCommit();
  const int descriptor = fd_;
  fd_ = -1;
  if (kept != nullptr) {
    *kept = descriptor;
  } else if (::close(descriptor) != 0) {
    // The content reached the disk with the fsync before the rename; a close that fails after
    // it loses nothing, and the rename is done.
  }
  // The rename reaches the disk with the folder's entries. A folder that cannot be flushed
  // (a file system without it) still holds the new file: the save is done.
  (void)folder_->sync();
  reachStep("committed");
}

void SaveSet::add(std::unique_ptr<FileSave> save) { saves_.push_back(std::move(save)); }

bool SaveSet::commit(std::initializer_list<const LockFile*> guards) {
  return commit(std::vector<const LockFile*>(guards));
}

bool SaveSet::commit(const std::vector<const LockFile*>& guards) {
  for (const auto& save : saves_) {
    if (!save->flush()) return fail(*save);
  }
  // The commit locks of the files replaced, in the order of the files (two changes of the same
  // files never each hold one the other waits for), then the checks.
  std::vector<FileSave*> ordered;
  for (const auto& save : saves_) ordered.push_back(save.get());
  std::sort(ordered.begin(), ordered.end(), [](const FileSave* a, const FileSave* b) {
    const auto key = [](const FileSave* save) {
      return save->replacedExists_ ? std::make_pair(save->replaced_.st_dev, save->replaced_.st_ino)
                                   : std::make_pair(static_cast<dev_t>(0), static_cast<ino_t>(0));
    };
    return key(a) < key(b);
  });
  for (FileSave* save : ordered) {
    if (!save->lockCommit(guards)) return fail(*save);
  }
  for (const auto& save : saves_) {
    if (!save->check(guards)) return fail(*save);
  }
  for (const auto& save : saves_) {
    if (!save->putInPlace()) return fail(*save);
  }
  for (const auto& save : saves_) save->finish(nullptr);
  saves_.clear();
  return true;
}

bool SaveSet::fail(const FileSave& save) {
  error_ = save.error() != 0 ? save.error() : EIO;
  failedName_ = save.targetName();
  for (const auto& each : saves_) {
    // Those renamed already stay (the disk refused a later rename): they are flushed and done.
    if (each->renamed()) {
      each->finish(nullptr);
    } else {
      each->abandon();
    }
  }
  saves_.clear();
  return false;
}

bool FileSave::replacesWhatItBeganFrom() const {
  struct stat now {};
  if (::fstatat(folder_->fd(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return !replacedExists_ && errno == ENOENT;
  return replacedExists_ && isTheReplacedFile(name_);
}

bool FileSave::isTheReplacedFile(const std::string& name) const {
  struct stat now {};
  if (::fstatat(folder_->fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (now.st_dev != replaced_.st_dev || now.st_ino != replaced_.st_ino) return false;
  if ((now.st_mode & S_IFMT) != (replaced_.st_mode & S_IFMT)) return false;
  const long long birth = birthOf(folder_->fd(), name);
  return birth < 0 || replacedBirth_ < 0 || birth == replacedBirth_;
}

void FileSave::abandon() {
  unlockCommit();
  // Removed while still held: no sweep meets it unheld.
  if (!temporaryName_.empty() && fd_ >= 0 && names(*folder_, temporaryName_, fd_))
    ::unlinkat(folder_->fd(), temporaryName_.c_str(), 0);
  temporaryName_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace file
}  // namespace plat
