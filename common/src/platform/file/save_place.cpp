#include "platform/file/save_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

namespace plat {
namespace file {
namespace {

// More links than this on one way is a loop, as the kernel's own limit says.
constexpr int kMostLinks = 40;

// What no other account can change: a file, link or folder of the running account or of root.
bool ownedHere(const struct stat& status) { return status.st_uid == ::geteuid() || status.st_uid == 0; }

std::deque<std::string> partsOf(const std::string& target) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = target.find('/', start);
    parts.push_back(target.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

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
// folder while it is -1) to the folder and name it leads to, checking each part on the way.
bool SavePlace::follow(int linkFd, int& folderFd, int& hops) {
  const auto refuse = [this](const std::string& what, const struct stat& status) {
    error_ = ELOOP;
    refusal_ = "it is a symbolic link, and " + what + " belongs to another account (" + ownerText(status) +
               "), which could change where it leads; only a link of this account or of root, whose way " +
               "lies in folders of this account or of root, is followed";
    return false;
  };
  struct stat status {};
  if (::fstat(linkFd, &status) != 0) {
    error_ = errno;
    return false;
  }
  if (!ownedHere(status)) return refuse("the link", status);
  std::string target;
  if (!readLink(linkFd, target)) {
    error_ = errno;
    return false;
  }
  std::deque<std::string> parts = partsOf(target);
  OwnedFd walk(target[0] == '/' ? ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                : ::fcntl(folderFd >= 0 ? folderFd : named_.fd(), F_DUPFD_CLOEXEC, 0));
  std::string shown = target[0] == '/' ? "/" : folderPath_;
  while (true) {
    if (walk.fd < 0 || ::fstat(walk.fd, &status) != 0) {
      error_ = errno;
      return false;
    }
    if (!ownedHere(status)) return refuse("the folder " + shown + " on its way", status);
    // Every part but the last is a folder (or a link to one) on the way.
    while (parts.size() > 1 && (parts.front().empty() || parts.front() == ".")) parts.pop_front();
    if (parts.size() == 1) break;
    const std::string part = parts.front();
    parts.pop_front();
    shown = shown == "/" ? "/" + part : shown + "/" + part;
    OwnedFd entry(::openat(walk.fd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.fd < 0 || ::fstat(entry.fd, &status) != 0) {
      error_ = errno;
      return false;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++hops > kMostLinks) {
        error_ = ELOOP;
        return false;
      }
      if (!ownedHere(status)) return refuse("the link " + shown + " on its way", status);
      std::string inner;
      if (!readLink(entry.fd, inner)) {
        error_ = errno;
        return false;
      }
      std::deque<std::string> innerParts = partsOf(inner);
      innerParts.insert(innerParts.end(), parts.begin(), parts.end());
      parts.swap(innerParts);
      if (inner[0] == '/') {
        walk.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        shown = "/";
      }
      continue;
    }
    if (!S_ISDIR(status.st_mode)) {
      error_ = ENOTDIR;
      return false;
    }
    // The folder itself, opened from the same parent: the entry checked is the one entered.
    const int next = ::openat(walk.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat entered {};
    if (next >= 0 && (::fstat(next, &entered) != 0 || entered.st_dev != status.st_dev ||
                      entered.st_ino != status.st_ino)) {
      ::close(next);
      error_ = EAGAIN;
      return false;
    }
    walk.reset(next);
  }
  const std::string& last = parts.front();
  if (!isPlainName(last)) {
    error_ = EISDIR;
    return false;
  }
  if (++hops > kMostLinks) {
    error_ = ELOOP;
    return false;
  }
  if (folderFd >= 0) ::close(folderFd);
  folderFd = walk.release();
  folderPath_ = shown;
  name_ = last;
  return true;
}

}  // namespace file
}  // namespace plat
