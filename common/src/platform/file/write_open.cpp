/*
 * Opens files relative to a folder held by descriptor and hands on a descriptor only for a regular
 * file. An open by path goes through placeOf, which turns the path into a Folder and a plain name,
 * and then joins the open by folder and name. Both reach openAt, which adds the fixed flags and
 * leaves the type check to keepOnlyRegular. Failures travel as errno, so an error found after the
 * open is kept in a local variable while the descriptor is closed; refusalReason and failureReason
 * turn the number into text.
 */
#include "platform/file/write_open.h"

#include "platform/file/save_place.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace file {
namespace {

int openAt(int folderFd, const std::string& name, int flags, mode_t mode, struct stat& status) {
  const int fd = ::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) {
    // A named pipe opened for writing without a reader, or a device without its device.
    if (errno == ENXIO) errno = EINVAL;
    return -1;
  }
  // On an error keepOnlyRegular has already closed fd, so only errno is left to set; a second
  // close could hit a descriptor opened meanwhile under the same number.
  const int error = keepOnlyRegular(fd, status);
  if (error == 0) return fd;
  errno = error;
  return -1;
}

}  // namespace

int keepOnlyRegular(int fd, struct stat& status) {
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
  // The error is returned as a value because close may change errno. On 0 the descriptor stays
  // open and is the caller's to close.
  if (error != 0) ::close(fd);
  return error;
}

std::string resolvedPath(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  // The link is read once; what it names is then opened in its own folder by its own name.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved != nullptr) {
    const std::string place(resolved);
    std::free(resolved);
    return place;
  }
  // A link that leads to no file yet: the file is made where it leads.
  std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
  const ssize_t length = ::readlink(path.c_str(), &target[0], target.size());
  // readlink cuts a long text without an error, so a length that fills the buffer may be a cut
  // one; the path then comes back unresolved.
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
  target.resize(static_cast<std::size_t>(length));
  std::string linkFolder;
  std::string linkName;
  splitPath(path, linkFolder, linkName);
  // A relative target counts from the link's folder, not the working folder: /srv/a/log holding
  // "../b/log" gives "/srv/a/../b/log".
  return target[0] == '/' ? target : linkFolder + "/" + target;
}

Folder::Folder(const std::string& path)
    : fd_(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

Folder Folder::adopt(int fd) {
  Folder folder;
  folder.fd_ = fd;
  return folder;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so its destructor does not close the descriptor that now belongs here.
Folder::Folder(Folder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Folder& Folder::operator=(Folder&& other) noexcept {
  // Without this test a move to itself would close the descriptor and leave the folder at -1.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool Folder::status(struct stat& info) const { return fd_ >= 0 && ::fstat(fd_, &info) == 0; }

bool Folder::sync() const { return fd_ >= 0 && ::fsync(fd_) == 0; }

Folder Folder::duplicate() const {
  Folder copy;
  // F_DUPFD_CLOEXEC sets close-on-exec in the same step, so no program started by another thread
  // in between inherits the copy.
  copy.fd_ = fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (fd_ < 0) errno = EBADF;
  return copy;
}

bool isPlainName(const std::string& name) {
  // The zero byte is refused because c_str() ends there for the kernel: "log", a zero byte and "x"
  // would open "log".
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

void splitPath(const std::string& path, std::string& folder, std::string& name) {
  // Trailing slashes go first, but a lone "/" stays. "/var/log/" gives "/var" and "log", "app"
  // gives "." and "app", and "/" gives "/" and an empty name, which isPlainName then refuses.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = trimmed;
    return;
  }
  folder = slash == 0 ? "/" : trimmed.substr(0, slash);
  name = trimmed.substr(slash + 1);
}

int openForWriting(const Folder& folder, const std::string& name, int flags, mode_t mode, bool inPlace,
                   bool* created, struct stat* info) {
  if (created != nullptr) *created = false;
  if (!isPlainName(name)) {
    errno = EXDEV;
    return -1;
  }
  if (!folder.isOpen()) {
    errno = EBADF;
    return -1;
  }
  const bool truncate = (flags & O_TRUNC) != 0;
  // Left in the flags, O_TRUNC would empty the file during the open, before its type and its
  // number of names are checked.
  flags &= ~O_TRUNC;
  struct stat status {};
  int fd = -1;
  bool made = false;
  // One ask is enough here: without O_CREAT nothing is made, and with O_EXCL a success proves that
  // this call made the file.
  if ((flags & O_CREAT) == 0 || (flags & O_EXCL) != 0) {
    fd = openAt(folder.fd(), name, flags, mode, status);
    made = fd >= 0 && (flags & O_CREAT) != 0;
  } else {
    // Made here, or there already: asked one after the other so that the caller knows which.
    // A file removed between the two asks is made on the next round.
    for (int round = 0; round < 8 && fd < 0; ++round) {
      // A symbolic link at the name, even one that leads nowhere, gives EEXIST here and then ELOOP
      // from the second ask, so nothing is made through it.
      fd = openAt(folder.fd(), name, flags | O_EXCL, mode, status);
      if (fd >= 0) {
        made = true;
        break;
      }
      if (errno != EEXIST) return -1;
      fd = openAt(folder.fd(), name, flags & ~O_CREAT, 0, status);
      if (fd < 0 && errno != ENOENT) return -1;
    }
    if (fd < 0) return -1;
  }
  if (fd < 0) return -1;
  int error = 0;
  if (inPlace && status.st_nlink != 1) {
    error = EMLINK;
  } else if (truncate && ::ftruncate(fd, 0) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  // The status was read before ftruncate, so its size is corrected for the caller.
  if (truncate) status.st_size = 0;
  if (created != nullptr) *created = made;
  if (info != nullptr) *info = status;
  return fd;
}

int openForReading(const Folder& folder, const std::string& name, struct stat* info) {
  if (!isPlainName(name)) {
    errno = EXDEV;
    return -1;
  }
  struct stat status {};
  const int fd = openAt(folder.fd(), name, O_RDONLY, 0, status);
  if (fd < 0) return -1;
  if (info != nullptr) *info = status;
  return fd;
}

bool placeOf(const std::string& path, LinkAtPath links, Folder& folder, std::string& name) {
  if (links == LinkAtPath::resolve) {
    const SavePlace place(path);
    if (!place.ok()) {
      errno = place.error();
      return false;
    }
    // The SavePlace closes its own descriptors at the end of this block, so the caller needs a
    // duplicate.
    folder = place.folder().duplicate();
    name = place.name();
    return folder.isOpen();
  }
  std::string folderPath;
  splitPath(path, folderPath, name);
  if (!isPlainName(name)) {
    errno = name.empty() ? ENOENT : EISDIR;
    return false;
  }
  folder = Folder(folderPath);
  return folder.isOpen();
}

int openForWriting(const std::string& path, int flags, mode_t mode, bool inPlace, LinkAtPath links, bool* created,
                   struct stat* info) {
  // Reset here as well, since a failing placeOf returns before the other overload can do it.
  if (created != nullptr) *created = false;
  Folder folder;
  std::string name;
  if (!placeOf(path, links, folder, name)) return -1;
  return openForWriting(folder, name, flags, mode, inPlace, created, info);
}

int replaceRefusal(const Folder& folder, const std::string& name) {
  if (!folder.isOpen()) return EBADF;
  // AT_EACCESS asks for the effective ids, which also decide the later file calls. An error other
  // than these three is not taken as a refusal.
  if (::faccessat(folder.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    if (errno == EACCES || errno == EROFS || errno == EPERM) return errno;
  }
  const uid_t self = ::geteuid();
  struct stat folderStatus {};
  struct stat fileStatus {};
  // Root (the owner of every file, for the kernel's rename) may replace any file.
  if (self == 0 || !folder.status(folderStatus) || (folderStatus.st_mode & S_ISVTX) == 0 ||
      folderStatus.st_uid == self) {
    return 0;
  }
  if (::fstatat(folder.fd(), name.c_str(), &fileStatus, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  // In a 1777 folder of root, user id 1000 gets 0 for its own file and EPERM for one of user id
  // 1001.
  return fileStatus.st_uid == self ? 0 : EPERM;
}

const char* refusalReason(int error) {
  switch (error) {
    case ELOOP:
      return "it is a symbolic link, which is never followed when writing";
    case EISDIR:
      return "it is a folder";
    case EINVAL:
      return "it is not a regular file (a named pipe, a device or a socket)";
    case EMLINK:
      return "it has a second name (a hard link to it elsewhere), and a file written in place must have one name";
    case EXDEV:
      return "its name has a folder part, and only a plain name is opened in its folder";
    case ESTALE:
      return "the file locked is no longer the file at its name (another program removed or replaced it)";
    case EBUSY:
      return "another program held it locked for writing (a save of it putting its new file in place) for longer "
             "than a save takes";
    case ENOTSUP:
      return "its access list or extended attributes could not be given to the new file (the file system refused "
             "them), and a save never drops them";
    default:
      return nullptr;
  }
}

std::string failureReason(int error) {
  const char* refusal = refusalReason(error);
  if (refusal != nullptr) return refusal;
  char buffer[256];
  // This is the GNU strerror_r, which may return a text of its own and leave the buffer unused, so
  // only the returned pointer is read.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : "error " + std::to_string(error);
}

}  // namespace file
}  // namespace plat
