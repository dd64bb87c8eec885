#include "app/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wizard {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void refuse(const std::string& path, const std::string& why) {
  throw PrivateFolderError("Private folder '" + path + "' " + why);
}

}  // namespace

std::string PrivateFolder::prepare(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    refuse(path, std::string("cannot be made: ") + std::strerror(errno));
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISLNK(info.st_mode)) refuse(path, "is a symbolic link");
  if (!S_ISDIR(info.st_mode)) refuse(path, "is not a folder");
  if (info.st_uid != ::getuid()) refuse(path, "belongs to another user");
  if ((info.st_mode & 0077) != 0) refuse(path, "is open to other users");
  return path;
}

std::string PrivateFolder::instanceFolder() {
  const std::string runtime = environment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return runtime + "/halvorn-parvexwizard";
  std::string temporary = environment("TMPDIR");
  if (temporary.empty()) temporary = "/tmp";
  return temporary + "/halvorn-parvexwizard-" + std::to_string(::getuid());
}

std::string PrivateFolder::crashFolder() {
  std::string cache = environment("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = environment("HOME");
    if (home.empty()) throw PrivateFolderError("Neither XDG_CACHE_HOME nor HOME is set");
    cache = home + "/.cache";
    ::mkdir(cache.c_str(), 0700);
  }
  return cache + "/halvorn";
}

}  // namespace wizard
