#include "app/private_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wizard {

namespace {

// A folder named by the environment as the XDG rules take it: an absolute path, else none (a
// relative one would name a folder below each working folder).
std::string absoluteFolder(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Whether the folder at `path` (its links followed) may serve this account as the start of its
// own folders: it belongs to this account or to root, or is not there to be judged (it is made
// then, or its make says why it cannot be).
// A folder of another account (the user's HOME or XDG_CACHE_HOME kept by "sudo -E" or "su -m")
// is passed over: what this account made below it would be this account's, and would stand in
// the way of the folder's owner.
bool ownOrRootFolder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return true;
  return info.st_uid == ::getuid() || info.st_uid == 0;
}

// The account's own home folder as the password database names it; empty when none.
std::string accountHome() {
  passwd entry {};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

// The user's home: HOME, else the account's own home folder. A HOME of another account (sudo
// -E) gives way to the account's own, where that is there and its own.
std::string homeFolder() {
  const std::string home = absoluteFolder("HOME");
  const std::string own = accountHome();
  if (!home.empty() && !ownOrRootFolder(home) && !own.empty() && ownOrRootFolder(own)) {
    struct stat info {};
    if (::stat(own.c_str(), &info) == 0) return own;
  }
  return !home.empty() ? home : own;
}

void refuse(const std::string& path, const std::string& why) {
  throw PrivateFolderError("Private folder '" + path + "' " + why);
}

// Makes the folder `path` and those missing on the way to it (0700, as the XDG rules ask);
// what stands there already is kept. Refused with the system's reason for the first folder
// that cannot be made.
void makeFolders(const std::string& path) {
  for (std::size_t end = path.find('/', 1); ; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      refuse(folder, std::string("cannot be made: ") + std::strerror(errno));
    if (end == std::string::npos) break;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) refuse(path, "is not a folder");
}

// ${XDG_CACHE_HOME:-~/.cache}/halvorn, the cache folder made when missing.
std::string cacheFolder() {
  std::string cache = absoluteFolder("XDG_CACHE_HOME");
  // One of another account (kept by "sudo -E") is passed over, as a runtime folder is.
  if (!cache.empty() && !ownOrRootFolder(cache)) cache.clear();
  if (cache.empty()) {
    const std::string home = homeFolder();
    if (home.empty()) throw PrivateFolderError("Neither XDG_CACHE_HOME nor HOME names a folder");
    cache = home + "/.cache";
  }
  makeFolders(cache);
  return cache + "/halvorn";
}

// XDG_RUNTIME_DIR when this user can use it as the session's folder: an absolute path to a
// folder of this user's own that no other account may write in. One inherited from another
// account (plain su) is passed over.
std::string runtimeFolder() {
  const std::string runtime = absoluteFolder("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime.empty() || ::stat(runtime.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid() || (info.st_mode & 0022) != 0 || ::access(runtime.c_str(), W_OK | X_OK) != 0)
    return std::string();
  return runtime;
}

// The computer's whole name as a folder name takes it: "%" and "/" written as "%25" and "%2F",
// so that two names never give one folder.
std::string hostTag() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string tag;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '%') {
      tag += "%25";
    } else if (*c == '/') {
      tag += "%2F";
    } else {
      tag += *c;
    }
  }
  return tag;
}

}  // namespace

std::string PrivateFolder::prepare(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    refuse(path, std::string("cannot be made: ") + std::strerror(errno));
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  checkPrivate(path, info);
  return path;
}

void PrivateFolder::checkPrivate(const std::string& path, const struct stat& info) {
  if (S_ISLNK(info.st_mode)) refuse(path, "is a symbolic link");
  if (!S_ISDIR(info.st_mode)) refuse(path, "is not a folder");
  if (info.st_uid != ::getuid())
    refuse(path, "belongs to another user (uid " + std::to_string(info.st_uid) + "): the account that made it, or root, "
                 "may remove it");
  if ((info.st_mode & 0077) != 0) refuse(path, "is open to other users");
}

int PrivateFolder::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int failure = errno;
    ::close(fd);
    refuse(path, std::string("cannot be read: ") + std::strerror(failure));
  }
  try {
    checkPrivate(path, info);
  } catch (...) {
    ::close(fd);
    throw;
  }
  return fd;
}

std::string PrivateFolder::instanceFolder() {
  const std::string runtime = runtimeFolder();
  if (!runtime.empty()) return runtime + "/halvorn-parvexwizard";
  // No folder of the session: one below the user's own cache folder, where no other account can
  // make anything first (a name in the shared temporary folder could be taken by anyone). A home
  // shared by several computers holds one folder for each: the lock and the socket are the
  // computer's own.
  return ownFolder(cacheFolder()) + "/parvexwizard-" + hostTag();
}

std::string PrivateFolder::crashFolder() { return cacheFolder(); }

std::string PrivateFolder::ownFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    refuse(path, std::string("cannot be made: ") + std::strerror(errno));
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  // A link counts as the kernel's protected links count it: one of this account's own or of
  // root's is followed; one of another account's is not.
  if (S_ISLNK(link.st_mode) && link.st_uid != ::getuid() && link.st_uid != 0)
    refuse(path, "is a symbolic link of another user (uid " + std::to_string(link.st_uid) + ")");
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) refuse(path, "is not a folder");
  if (info.st_uid != ::getuid() && info.st_uid != 0)
    refuse(path, "belongs to another user (uid " + std::to_string(info.st_uid) + ")");
  return path;
}

}  // namespace wizard
