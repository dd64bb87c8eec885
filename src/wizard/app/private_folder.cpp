#include "app/private_folder.h"

#include <pwd.h>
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

// The user's home: HOME, else the account's own home folder.
std::string homeFolder() {
  const std::string home = environment("HOME");
  if (!home.empty()) return home;
  passwd entry {};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return std::string();
}

// ${XDG_CACHE_HOME:-~/.cache}/halvorn, with the folders on the way that are missing made
// private (what stands there already is judged by PrivateFolder::prepare of the folder below).
std::string cacheFolder() {
  std::string cache = environment("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = homeFolder();
    if (home.empty()) throw PrivateFolderError("Neither XDG_CACHE_HOME nor HOME is set");
    cache = home + "/.cache";
    ::mkdir(cache.c_str(), 0700);
  }
  return cache + "/halvorn";
}

// The computer's name as a folder name takes it: at most 32 characters, no "/".
std::string hostTag() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string tag(name);
  tag = tag.substr(0, 32);
  for (char& c : tag)
    if (c == '/') c = '_';
  return tag;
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
  // No folder of the session: one below the user's own cache folder, where no other account can
  // make anything first (a name in the shared temporary folder could be taken by anyone). A home
  // shared by several computers holds one folder for each: the lock and the socket are the
  // computer's own.
  const std::string halvorn = cacheFolder();
  ::mkdir(halvorn.c_str(), 0700);
  return halvorn + "/parvexwizard-" + hostTag();
}

std::string PrivateFolder::crashFolder() { return cacheFolder(); }

}  // namespace wizard
