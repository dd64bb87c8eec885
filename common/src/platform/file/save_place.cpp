#include "platform/file/save_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace plat {
namespace file {
namespace {

// More links than this on one way is a loop, as the kernel's own limit says.
constexpr int kMostLinks = 40;

// A link that no other account can change: one of the running account or of root.
bool ownedHere(const struct stat& status) { return status.st_uid == ::geteuid() || status.st_uid == 0; }

// The text of the link held by `linkFd` (opened with O_PATH | O_NOFOLLOW); false with errno set.
bool readLink(int linkFd, std::string& target) {
  std::string text(static_cast<std::size_t>(PATH_MAX), '\0');
  const ssize_t length = ::readlinkat(linkFd, "", &text[0], text.size());
  if (length < 0) return false;
  if (length == 0 || static_cast<std::size_t>(length) >= text.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  text.resize(static_cast<std::size_t>(length));
  target = text;
  return true;
}

// A descriptor that closes itself.
struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int value) : fd(value) {}
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  void reset(int value) {
    if (fd >= 0) ::close(fd);
    fd = value;
  }
  int release() {
    const int value = fd;
    fd = -1;
    return value;
  }
};

std::string ownerText(const struct stat& status) { return "user id " + std::to_string(status.st_uid); }

}  // namespace

SavePlace::SavePlace(const std::string& path) : path_(path) { resolve(); }

const Folder& SavePlace::folder() const { return target_.isOpen() ? target_ : named_; }

std::string SavePlace::pathOf(const std::string& name) const {
  return (folderPath_ == "/" ? std::string() : folderPath_) + "/" + name;
}

bool SavePlace::status(struct stat& info) const {
  return ok() && ::fstatat(folder().fd(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void SavePlace::resolve() {
  splitPath(path_, namedFolderPath_, namedName_);
  if (!isPlainName(namedName_) || path_.back() == '/') {
    error_ = namedName_.empty() ? ENOENT : EISDIR;
    return;
  }
  named_ = Folder(namedFolderPath_);
  folderPath_ = namedFolderPath_;
  if (!named_.isOpen()) {
    error_ = errno;
    return;
  }
  name_ = namedName_;
  int folderFd = -1;  // the folder of name_ when a link led out of the named folder
  int hops = 0;
  while (true) {
    const int at = folderFd >= 0 ? folderFd : named_.fd();
    OwnedFd entry(::openat(at, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (entry.fd < 0) {
      // Nothing there yet: the save makes the file at this name.
      if (errno != ENOENT) error_ = errno;
      break;
    }
    if (::fstat(entry.fd, &status) != 0) {
      error_ = errno;
      break;
    }
    if (!S_ISLNK(status.st_mode)) break;
    if (!follow(entry.fd, folderFd, hops)) break;
  }
  if (folderFd >= 0) {
    if (error_ == 0) {
      target_ = Folder::adopt(folderFd);
    } else {
      ::close(folderFd);
    }
  }
}

// Follows the link held by `linkFd` (the one at name_ in the folder `folderFd`, or the named
// folder while it is -1) to the folder and name it leads to. The link itself must be of this
// account or of root; the folders on the way to its target are then opened as the direct path
// to the target opens them (the kernel's own rules, its protected links included), no more: who
// may change them could change the file at the direct path just as well.
bool SavePlace::follow(int linkFd, int& folderFd, int& hops) {
  struct stat status {};
  if (::fstat(linkFd, &status) != 0) {
    error_ = errno;
    return false;
  }
  if (!ownedHere(status)) {
    error_ = ELOOP;
    refusal_ = "it is a symbolic link of another account (" + ownerText(status) +
               "), which could change where it leads; only a link of this account or of root is followed";
    return false;
  }
  if (++hops > kMostLinks) {
    error_ = ELOOP;
    return false;
  }
  std::string target;
  if (!readLink(linkFd, target)) {
    error_ = errno;
    return false;
  }
  if (target.back() == '/') {
    error_ = EISDIR;
    return false;
  }
  std::string targetFolder;
  std::string last;
  splitPath(target, targetFolder, last);
  if (!isPlainName(last)) {
    error_ = EISDIR;
    return false;
  }
  const bool absolute = target[0] == '/';
  const int base = absolute ? AT_FDCWD : (folderFd >= 0 ? folderFd : named_.fd());
  const int next = ::openat(base, targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (next < 0) {
    error_ = errno;
    return false;
  }
  if (folderFd >= 0) ::close(folderFd);
  folderFd = next;
  if (!absolute && targetFolder != ".") {
    folderPath_ = (folderPath_ == "/" ? std::string() : folderPath_) + "/" + targetFolder;
  } else if (absolute) {
    folderPath_ = targetFolder;
  }
  name_ = last;
  return true;
}

}  // namespace file
}  // namespace plat
