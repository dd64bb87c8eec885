#pragma once

// Helpers of the Zirido suites: a private temporary folder removed at the end, and running
// the system's python3 on a short script with files in that folder.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace zirido_test {

class TempFolder {
public:
  TempFolder()
  {
    ::mkdir(HALVORN_TEST_TMP, 0700);
    std::string pattern = std::string(HALVORN_TEST_TMP) + "/zirido_XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempFolder() { RemoveTree(m_path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const
  {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const
  {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void RemoveTree(const std::string& path)
  {
    if (DIR* dir = ::opendir(path.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat status;
        if (::lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
          ::chmod(child.c_str(), 0700);
          RemoveTree(child);
        } else {
          ::unlink(child.c_str());
        }
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  }

private:
  std::string m_path;
};

inline const char* PythonPath()
{
  return "/usr/bin/python3";
}

inline bool HasPython()
{
  return ::access(PythonPath(), X_OK) == 0;
}

// Runs `python3 -c code arguments...`; true when it exits with 0.
inline bool RunPython(const std::string& code, const std::vector<std::string>& arguments)
{
  std::vector<const char*> argv = {PythonPath(), "-c", code.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, PythonPath(), nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zirido_test
