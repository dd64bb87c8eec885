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
#include "pal/utf8_lenient.h"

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
  return PAL::FilePath(PAL::fileNameToWide(text), PAL::FilePath::kNameSpacePosix);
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

// Little-endian fields of an archive, and where its parts lie.
inline uint32_t get32(const std::string& bytes, size_t at)
{
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

inline uint16_t get16(const std::string& bytes, size_t at)
{
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                               (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

inline void put32(std::string& bytes, size_t at, uint32_t value)
{
  for (int i = 0; i < 4; ++i) bytes.at(at + static_cast<size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void put16(std::string& bytes, size_t at, uint16_t value)
{
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

// Offsets of the parts of an archive without a global comment.
struct Layout {
  size_t endRecord;      // end of central directory record
  size_t centralDir;     // first central directory entry
  size_t memberCentral;  // central entry of the member looked for
  size_t memberLocal;    // local header of that member
};

inline Layout layoutOf(const std::string& bytes, const std::string& member)
{
  Layout layout = {};
  layout.endRecord = bytes.size() - 22;
  EXPECT_EQ(get32(bytes, layout.endRecord), 0x06054b50u);
  layout.centralDir = get32(bytes, layout.endRecord + 16);
  size_t at = layout.centralDir;
  while (at < layout.endRecord) {
    const uint16_t nameLength = get16(bytes, at + 28);
    if (bytes.compare(at + 46, nameLength, member) == 0) {
      layout.memberCentral = at;
      layout.memberLocal = get32(bytes, at + 42);
      return layout;
    }
    at += 46 + nameLength + get16(bytes, at + 30) + get16(bytes, at + 32);
  }
  ADD_FAILURE() << "member not found: " << member;
  return layout;
}

// Flips a bit of the CRC that `member`'s central entry and local header state.
inline std::string withBadCrc(std::string bytes, const std::string& member)
{
  const Layout layout = layoutOf(bytes, member);
  put32(bytes, layout.memberCentral + 16, get32(bytes, layout.memberCentral + 16) ^ 0x1);
  put32(bytes, layout.memberLocal + 14, get32(bytes, layout.memberLocal + 14) ^ 0x1);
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
