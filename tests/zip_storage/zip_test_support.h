#pragma once

// Helpers shared by the zip storage suites (and the project suites, whose files are
// archives of the storage): private temporary folders, file contents, paths, a lowered
// file size limit, and running the system's python3 on a script.

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_size_limit.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pal/code_cvt.h"
#include "pal/file_path.h"

extern char** environ;

namespace ziptest {

// A fresh folder in the `area` folder under the build's test folder, removed with its
// files at the end.
class TempFolder {
public:
  explicit TempFolder(const std::string& area = "zip")
  {
    const std::string base = std::string(HALVORN_TEST_TMP) + "/" + area;
    mkdir(HALVORN_TEST_TMP, 0700);
    mkdir(base.c_str(), 0700);
    std::string pattern = base + "/t_XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempFolder() { removeTree(m_path); }

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

  static void removeTree(const std::string& path)
  {
    if (DIR* dir = opendir(path.c_str())) {
      while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat status;
        if (lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
          removeTree(child);
        } else {
          unlink(child.c_str());
        }
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  }

private:
  std::string m_path;
};

// Points the temporary folder of this process (TMPDIR) at a private folder, so that a test
// can see the storage's working folders; restores the old value at the end.
class TmpDirScope {
public:
  TmpDirScope()
  {
    const char* old = std::getenv("TMPDIR");
    m_hadOld = old != nullptr;
    if (m_hadOld) m_old = old;
    setenv("TMPDIR", m_folder.path().c_str(), 1);
  }
  ~TmpDirScope()
  {
    if (m_hadOld) {
      setenv("TMPDIR", m_old.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  const std::string& path() const { return m_folder.path(); }

  // The names in the folder, sorted.
  std::vector<std::string> entries() const { return listFolder(m_folder.path()); }

  static std::vector<std::string> listFolder(const std::string& path)
  {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
      while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  TempFolder m_folder;
  bool m_hadOld = false;
  std::string m_old;
};

using ::FileSizeLimit;

inline PAL::FilePath posixPath(const std::string& text)
{
  return PAL::FilePath(PAL::fromUtf8(text), PAL::FilePath::kNameSpacePosix);
}

inline std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& content)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline bool fileExists(const std::string& path)
{
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// Bytes that deflate well.
inline std::string compressibleBytes(size_t size)
{
  std::string text;
  text.reserve(size);
  const std::string line = "m/z 1234.5678 intensity 98765.4321 charge 2\n";
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

// Bytes that do not deflate (a fixed pseudo-random sequence).
inline std::string randomBytes(size_t size, unsigned seed = 7)
{
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

const char kPython[] = "/usr/bin/python3";

inline bool havePython()
{
  return access(kPython, X_OK) == 0;
}

// Runs python3 with a script and arguments (no shell); returns its exit status.
inline int runPython(const std::string& script, const std::vector<std::string>& args)
{
  std::vector<std::string> argv = {kPython, "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(&arg[0]);
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, kPython, nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ziptest
