#include "platform/file/file_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace plat {
namespace file {
namespace {

// "<name>.<pid>.<16 hex digits>.tmp": never the name of another's save, and easy to tell.
std::string temporaryNameFor(const std::string& name) {
  static std::atomic<unsigned long long> counter{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  unsigned long long value = counter.fetch_add(0x9E3779B97F4A7C15ULL);
  std::string suffix(16, '0');
  for (auto it = suffix.rbegin(); it != suffix.rend(); ++it, value >>= 4) *it = kDigits[value & 0xF];
  return name + "." + std::to_string(::getpid()) + "." + suffix + ".tmp";
}

}  // namespace

bool FileSave::isTemporaryNameOf(const std::string& name, const std::string& target) {
  const std::string prefix = target + ".";
  const std::string suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dot = middle.find('.');
  if (dot == std::string::npos || dot == 0 || middle.size() - dot - 1 != 16) return false;
  return middle.find_first_not_of("0123456789") == dot &&
         middle.find_first_not_of("0123456789abcdef", dot + 1) == std::string::npos;
}

FileSave::FileSave(const Folder& folder, const std::string& name, mode_t newFileMode) : folder_(&folder) {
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
  } else if (errno != ENOENT) {
    error_ = errno;
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName_ = temporaryNameFor(name);
    fd_ = openForWriting(*folder_, temporaryName_, O_WRONLY | O_CREAT | O_EXCL, newFileMode, false);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    temporaryName_.clear();
  }
}

void FileSave::keepAccessOfReplaced() {
  if (fd_ < 0 || !replacedExists_) return;
  // The accounts that shared the file still share it: its group, and when the superuser
  // saves, its owner too; then its permissions (a change of owner clears the set-id bits).
  const uid_t owner = ::geteuid() == 0 ? replaced_.st_uid : static_cast<uid_t>(-1);
  if (::fchown(fd_, owner, replaced_.st_gid) != 0) {
    // Not a member of the file's group: the new file has the saver's own group.
  }
  (void)::fchmod(fd_, replaced_.st_mode & 07777);
}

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

bool FileSave::commit() {
  if (fd_ < 0) return false;
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && ::renameat(folder_->fd(), temporaryName_.c_str(), folder_->fd(), name_.c_str()) != 0) {
    error_ = errno;
  }
  if (error_ != 0) {
    ::unlinkat(folder_->fd(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
    return false;
  }
  temporaryName_.clear();
  // The rename reaches the disk with the folder's entries. A folder that cannot be flushed
  // (a file system without it) still holds the new file: the save is done.
  (void)folder_->sync();
  return true;
}

void FileSave::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporaryName_.empty()) ::unlinkat(folder_->fd(), temporaryName_.c_str(), 0);
  temporaryName_.clear();
}

}  // namespace file
}  // namespace plat
