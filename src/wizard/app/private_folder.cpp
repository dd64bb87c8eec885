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

// The user's home: HOME, else the account's own home folder.
std::string homeFolder() {
  const std::string home = absoluteFolder("HOME");
  if (!home.empty()) return home;
  passwd entry {};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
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
  if (info.st_uid != ::getuid()) refuse(path, "belongs to another user");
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
  return prepare(cacheFolder()) + "/parvexwizard-" + hostTag();
}

std::string PrivateFolder::crashFolder() { return cacheFolder(); }

}  // namespace wizard
