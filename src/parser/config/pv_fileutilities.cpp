#include "config/pv_fileutilities.h"
#include "config/pv_parvexoptions.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>
#include <cerrno>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

constexpr const char* kRelativeParvexDat = "../config/parvex.dat";
constexpr const char* kInstalledParvexDat = "/inetpub/parvex/config/parvex.dat";

bool isBareDrive(const std::string& path) {
  if (path.size() != 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

// The pattern for fnmatch: only "*" and "?" are wildcards.
std::string globPattern(const std::string& pattern) {
  if (pattern == "*.*") return "*";
  std::string escaped;
  for (char c : pattern) {
    if (c == '[' || c == ']' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

pv_fileutilities::pv_fileutilities() = default;
pv_fileutilities::pv_fileutilities(const pv_fileutilities& other) = default;
pv_fileutilities& pv_fileutilities::operator=(const pv_fileutilities& other) = default;
pv_fileutilities::~pv_fileutilities() = default;

bool pv_fileutilities::doesFileExist(const char* path) {
  if (path == nullptr) return false;
  std::string tested(path);
  if (isBareDrive(tested)) tested += "/";
  struct stat status;
  return ::stat(tested.c_str(), &status) == 0;
}

bool pv_fileutilities::isDirectory(const char* path) {
  if (path == nullptr) return false;
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int32_t pv_fileutilities::getLastModificationTime(const char* path, pv_errs* errs) {
  struct stat status;
  if (path == nullptr || ::stat(path, &status) != 0) {
    if (errs != nullptr) errs->setErrorPlusErrno(258, path == nullptr ? "" : path);
    return 0;
  }
  return static_cast<int32_t>(status.st_mtime);
}

bool pv_fileutilities::findOpen(std::string folder, std::string pattern) {
  folder_ = std::move(folder);
  pattern_ = std::move(pattern);
  listing_.clear();
  nextEntry_ = 0;
  listingOpen_ = false;
  return true;
}

// Lists the folder of folder + "/" + pattern and keeps the matching names, sorted.
bool pv_fileutilities::startListing() {
  const std::string joined = folder_ + "/" + pattern_;
  const std::size_t slash = joined.rfind('/');
  const std::string directory = joined.substr(0, slash);
  const std::string pattern = globPattern(joined.substr(slash + 1));
  DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) {
    if (::fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) == 0) listing_.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(listing_.begin(), listing_.end());
  nextEntry_ = 0;
  listingOpen_ = true;
  return true;
}

bool pv_fileutilities::findNext(std::string& name) {
  if (!listingOpen_ && !startListing()) return false;
  if (nextEntry_ >= listing_.size()) return false;
  name = listing_[nextEntry_++];
  return true;
}

void pv_fileutilities::findClose() {
  listing_.clear();
  nextEntry_ = 0;
  listingOpen_ = false;
}

std::string pv_fileutilities::stripLastFolder(std::string path) {
  const std::size_t last = path.find_last_of("/\\");
  if (last == std::string::npos) return std::string();
  return path.substr(0, last);
}

std::string pv_fileutilities::findParvexDat(const char* path, pv_errs* errs, int timeout) {
  const bool named = path != nullptr && *path != '\0';
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::seconds(timeout < 0 ? 0 : timeout);
  while (true) {
    std::string candidate;
    if (named)
      candidate = path;
    else if (doesFileExist(kRelativeParvexDat))
      candidate = kRelativeParvexDat;
    else if (doesFileExist(kInstalledParvexDat))
      candidate = kInstalledParvexDat;
    if (!candidate.empty() && doesFileExist(candidate.c_str())) return candidate;
    if (std::chrono::steady_clock::now() - start >= limit) break;
    // A short pause between attempts instead of spinning while the file may yet appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (errs != nullptr) errs->setError(1537);
  return std::string();
}

err_sar pv_fileutilities::setAccessRights(const char* path, bool, bool, bool fileObject,
                                          const pv_parvexoptions& options) {
  extendedErrorCode_ = 0;
  err_sar result = SAR_SUCCESS;
  const auto fail = [&](err_sar step) {
    extendedErrorCode_ = static_cast<uint32_t>(errno);
    result = step;
  };
  if (path == nullptr) path = "";

  // The object is opened once, never through a link at its name, and every check and change is
  // made on that descriptor: a link put at the name meanwhile never passes the access on to a
  // file elsewhere.
  const int fd = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  const std::unique_ptr<int, void (*)(int*)> closing(fd >= 0 ? new int(fd) : nullptr, [](int* held) {
    ::close(*held);
    delete held;
  });
  struct stat info {};
  bool usable = fd >= 0 && ::fstat(fd, &info) == 0;
  if (usable && S_ISLNK(info.st_mode)) {
    errno = ELOOP;
    usable = false;
  }
  // An O_PATH descriptor takes a mode through its own entry in /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);

  // 1. Readable and writable by the owner.
  if (!usable || ::chmod(self.c_str(), (info.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) fail(SAR_CHMOD);
  if (!fileObject) return result;

  // 2. The object's current owner, group and mode.
  if (!usable || ::fstat(fd, &info) != 0) {
    fail(SAR_GET_ACCESS_LIST);
    return result;
  }
  const std::string userGroup = options.getNTIUserGroup();
  if (userGroup.empty()) return result;

  // 3. The group to grant, looked up by name.
  struct group entry {};
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  const int lookup = ::getgrnam_r(userGroup.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (lookup != 0 || found == nullptr) {
    errno = lookup != 0 ? lookup : ENOENT;
    fail(SAR_BUILD_ACCESS_LIST);
    return result;
  }

  // 4. Group ownership with full rights; folders pass their group on to what is made in them.
  const bool folder = S_ISDIR(info.st_mode);
  mode_t mode = (info.st_mode & 07777) | S_IRGRP | S_IWGRP;
  if (folder) mode |= S_IXGRP | S_ISGID;
  if (::fchownat(fd, "", static_cast<uid_t>(-1), found->gr_gid, AT_EMPTY_PATH) != 0 ||
      ::chmod(self.c_str(), mode) != 0) {
    fail(SAR_SET_ACCESS_LIST);
  }
  return result;
}

uint32_t pv_fileutilities::getSARExtendedErrorCode() const { return extendedErrorCode_; }

}  // namespace halvorn
