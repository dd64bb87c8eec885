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
#include <locale>
#include <sstream>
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

// The m/z values of the first spectrum of the mzML file `mzml`, read by python3 pymzml (the
// values pass through `folder`); empty with `skip` set when pymzml is absent.
inline std::vector<double> PymzmlFirstSpectrumMz(const std::string& mzml, const TempFolder& folder, std::string& skip)
{
  const std::string code =
      "import sys\n"
      "try:\n"
      "    import pymzml\n"
      "except ImportError:\n"
      "    sys.exit(3)\n"
      "for s in pymzml.run.Reader(sys.argv[1]):\n"
      "    open(sys.argv[2], 'w').write('\\n'.join(repr(float(v)) for v in s.mz))\n"
      "    break\n";
  if (!RunPython(code, {mzml, folder.File("mz.txt")})) {
    skip = "python3 pymzml is absent";
    return {};
  }
  std::vector<double> values;
  std::istringstream in(folder.Read("mz.txt"));
  in.imbue(std::locale::classic());
  for (double v = 0.0; in >> v;) values.push_back(v);
  return values;
}

// The code of the exception of class E (with GetCode) that `body` raises; 0 when none.
template <typename E, typename Body>
int RaisedCode(Body body)
{
  try {
    body();
  } catch (const E& e) {
    return e.GetCode();
  }
  return 0;
}

}  // namespace zirido_test
