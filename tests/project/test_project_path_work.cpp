// Adding a data file, and resolving it again, costs work that follows the depth of its path: each
// folder of the path is looked up once. The work is counted as the path names the file system
// walks: every call that names a path (realpath, stat, lstat, open, access, readlink, and their
// forms beside a folder's descriptor) is counted by the names in it, realpath by the names of
// every leading part of its path (it asks the file system about each in turn). Asking realpath for
// every folder of the path made the work grow as the cube of the depth: 1,300 folders took 36 s.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eng/multi_path.h"
#include "pal/utf8_lenient.h"
#include "project_test_support.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<unsigned long long> gNamesWalked{0};

unsigned long long namesIn(const char* path)
{
  if (path == nullptr) return 0;
  unsigned long long names = 0;
  bool inName = false;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/') {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++names;
    }
  }
  return names;
}

void count(const char* path)
{
  if (gCounting) gNamesWalked += namesIn(path) + 1;
}

template <class Function>
Function next(const char* name)
{
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The calls that name a path, counted and passed on to the C library.
extern "C" {

char* realpath(const char* path, char* resolved) noexcept
{
  if (gCounting) {
    const unsigned long long names = namesIn(path);
    gNamesWalked += names * (names + 1) / 2 + 1;
  }
  static const auto real = next<char* (*)(const char*, char*)>("realpath");
  return real(path, resolved);
}

int stat(const char* path, struct stat* info) noexcept
{
  count(path);
  static const auto real = next<int (*)(const char*, struct stat*)>("stat");
  return real(path, info);
}

int lstat(const char* path, struct stat* info) noexcept
{
  count(path);
  static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
  return real(path, info);
}

int fstatat(int folder, const char* path, struct stat* info, int flags) noexcept
{
  count(path);
  static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return real(folder, path, info, flags);
}

int open(const char* path, int flags, ...)
{
  count(path);
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
  count(path);
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  return real(folder, path, flags, mode);
}

int access(const char* path, int mode) noexcept
{
  count(path);
  static const auto real = next<int (*)(const char*, int)>("access");
  return real(path, mode);
}

ssize_t readlink(const char* path, char* buffer, size_t size) noexcept
{
  count(path);
  static const auto real = next<ssize_t (*)(const char*, char*, size_t)>("readlink");
  return real(path, buffer, size);
}

ssize_t readlinkat(int folder, const char* path, char* buffer, size_t size) noexcept
{
  count(path);
  static const auto real = next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat");
  return real(folder, path, buffer, size);
}

}  // extern "C"

namespace {

using namespace projecttest;

class ProjectPathWorkTest : public ::testing::Test {
protected:
  // The names walked to add a data file `depth` folders below the project's parent and to
  // resolve it again from the project's folder: its relative path steps up from the project.
  unsigned long long workAt(std::size_t depth)
  {
    const std::string base = m_folder.path() + "/d" + std::to_string(depth);
    const std::string home = base + "/projects";
    EXPECT_EQ(::mkdir(base.c_str(), 0700), 0);
    EXPECT_EQ(::mkdir(home.c_str(), 0700), 0);
    std::string folder = base;
    for (std::size_t i = 0; i < depth; ++i) {
      folder += "/f";
      EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    const std::string data = folder + "/run.txt";
    writeDataFile(data);

    raxoeng::MultiPath path;
    gNamesWalked = 0;
    gCounting = true;
    path.assign(posixPath(data), posixPath(home));
    path.resolve(posixPath(base));  // another home: resolved again
    path.resolve(posixPath(home));
    gCounting = false;
    EXPECT_EQ(PAL::fileNameToBytes(path.resolvedPath().text()), data);
    EXPECT_EQ(path.relativePath().text().rfind(L"../f/f/", 0), 0u) << PAL::wideToUtf8Lenient(path.relativePath().text());
    TempFolder::removeTree(base);
    return gNamesWalked;
  }

  TempFolder m_folder;
};

TEST_F(ProjectPathWorkTest, AddingAndResolvingADeepDataFileWalksItsPathAFewTimes)
{
  const unsigned long long shallow = workAt(100);
  const unsigned long long deep = workAt(400);
  // The calls are counted (each folder at least once), and each folder is walked a few times: the
  // work grows with the depth, not with its square or cube.
  EXPECT_GT(shallow, 100u);
  std::printf("names walked: %llu for 100 folders, %llu for 400\n", shallow, deep);
  EXPECT_LT(deep, 40ull * 400 + 4000) << "400 folders: " << deep << " names walked";
  EXPECT_LT(static_cast<double>(deep) / static_cast<double>(shallow), 4.0 * 1.5)
      << "100 folders: " << shallow << ", 400 folders: " << deep << " names walked";
}

}  // namespace
