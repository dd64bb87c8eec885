#include "aida/std_file_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "aida/aida_exceptions.h"
#include "aida/aida_log.h"
#include "aida/format_id.h"
#include "aida/text_helpers.h"
#include "pal/file_name_match.h"

namespace ZDAL::AIDA {

namespace {

enum EntryKind { kEntryFile, kEntryDirectory, kEntryOther };

// How deep a walk goes below its starting directory; analysis trees are a few levels deep.
constexpr int kMaxWalkDepth = 64;

// A path text with a NUL byte names no file: the system would read it only up to the NUL, so
// that each level of a walk would list the same directory again.
bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

struct Entry {
  std::string name;
  std::string path;  // directory + "/" + name
  EntryKind kind;
};

// The kind of an entry; a symbolic link to a directory counts as neither file nor directory,
// so that no walk follows it.
EntryKind kindOf(const std::string& path)
{
  if (hasNul(path)) return kEntryOther;
  struct stat info;
  const std::string resolved = PAL::resolvePathNoCase(path);
  if (::lstat(resolved.c_str(), &info) != 0) return kEntryOther;
  if (S_ISDIR(info.st_mode)) return kEntryDirectory;
  if (S_ISLNK(info.st_mode) && ::stat(resolved.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return kEntryFile;
  return S_ISREG(info.st_mode) ? kEntryFile : kEntryOther;
}

// The entries of `directory` in name order; a listing that fails part way is error 97.
std::vector<Entry> listEntries(const std::string& directory, int line, const char* message)
{
  if (hasNul(directory)) return {};
  bool opened = false;
  bool readFailed = false;
  const std::vector<std::string> names =
      PAL::sortedFolderNames(PAL::resolvePathNoCase(directory), opened, readFailed);
  if (readFailed) {
    CAIDALog::Instance().LogException(
        CAIDAFileException(97, "StdFileHelper", line, directory + "/*.*", message), kAidaLogError);
  }
  std::vector<Entry> entries;
  for (const std::string& name : names) {
    const std::string path = directory + "/" + name;
    entries.push_back(Entry{name, path, kindOf(path)});
  }
  return entries;
}

std::string upper(std::string text)
{
  ToUpper(text);
  return text;
}

// The directories a walk has entered, by device and inode, so that a directory reached twice
// (through a bind mount, say) is walked once, and how deep the walk is.
class WalkGuard {
public:
  // Whether the walk may enter `directory`, now `depth` levels below its start.
  bool Enter(const std::string& directory, int depth)
  {
    if (depth > kMaxWalkDepth || hasNul(directory)) return false;
    struct stat info;
    if (::stat(PAL::resolvePathNoCase(directory).c_str(), &info) != 0) return true;
    return m_visited.emplace(info.st_dev, info.st_ino).second;
  }

private:
  std::set<std::pair<dev_t, ino_t>> m_visited;
};

template <typename Set>
void getPathOfImpl(Set& out, const std::string& directory, const std::string& name, WalkGuard& guard, int depth)
{
  if (directory.empty()) return;
  std::string base = directory;
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!guard.Enter(base, depth)) return;
  const std::string wanted = upper(name);
  for (const Entry& entry : listEntries(base, 103, "GetPathOfImpl")) {
    if (entry.kind == kEntryDirectory) getPathOfImpl(out, entry.path, name, guard, depth + 1);
    if (entry.kind == kEntryFile && upper(entry.name) == wanted) out.insert(base);
  }
}

template <typename Set>
void getPathOfImpl(Set& out, const std::string& directory, const std::string& name)
{
  WalkGuard guard;
  getPathOfImpl(out, directory, name, guard, 0);
}

bool findFileRecursive(const std::string& directory, const std::string& wanted, WalkGuard& guard, int depth)
{
  if (!guard.Enter(directory, depth)) return false;
  for (const Entry& entry : listEntries(directory, 382, "")) {
    if (entry.kind == kEntryDirectory && findFileRecursive(entry.path, wanted, guard, depth + 1)) return true;
    if (entry.kind == kEntryFile && upper(entry.name) == wanted) return true;
  }
  return false;
}

// Whether another open file description holds a lock of the kind that conflicts with a
// write lock on the whole file; `type` receives that lock's type.
bool lockedByOthers(int fd, short& type)
{
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return false;
  type = probe.l_type;
  return true;
}

int regularFileStatus(const std::string& path, const struct stat& info)
{
  if ((info.st_mode & 0444) == 0) return kPathUnreadable;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kPathUnreadable;
  short lockType = F_UNLCK;
  const bool locked = lockedByOthers(fd, lockType);
  ::close(fd);
  if (locked && lockType == F_WRLCK) return kPathUnreadable;
  if (locked || (info.st_mode & 0222) == 0) return kPathReadOnly;
  return kPathFile;
}

}  // namespace

std::string NormalizePath(const std::string& text)
{
  // A name is the bytes the file system holds: no blank is trimmed, and a '\' is part of a
  // name, never a separator.
  std::string path = text;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

int GetPathStatus(const std::string& path)
{
  if (hasNul(path)) return kPathOther;
  const std::string resolved = PAL::resolvePathNoCase(NormalizePath(path));
  struct stat info;
  if (::stat(resolved.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? kPathMissing : kPathOther;
  }
  if (S_ISDIR(info.st_mode)) return kPathDirectory;
  if (S_ISREG(info.st_mode)) return regularFileStatus(resolved, info);
  return kPathOther;
}

bool FindFileRecursive(const std::string& directory, const std::string& name)
{
  WalkGuard guard;
  return findFileRecursive(directory, upper(name), guard, 0);
}

int FormatIdFromDirectory(std::string& path, const std::string& directory)
{
  for (const Entry& entry : listEntries(directory, 423, "")) {
    if (entry.kind != kEntryFile) continue;
    const int id = FormatIdFromFileName(entry.name);
    if (id == -1) continue;
    path = entry.path;
    return id;
  }
  return -1;
}

int FormatIdFromDirectoryTree(std::string& path, const std::string& directory)
{
  const int id = FormatIdFromDirectory(path, directory);
  if (id == -1 && FindFileRecursive(directory, "FID")) return 1;
  return id;
}

bool NumericLastComponentLess::operator()(const std::string& a, const std::string& b) const
{
  std::string lastA = a;
  std::string lastB = b;
  LastPathComponent(lastA);
  LastPathComponent(lastB);
  const long numberA = std::atol(lastA.c_str());
  const long numberB = std::atol(lastB.c_str());
  if (numberA != numberB) return numberA < numberB;
  return a < b;
}

void GetPathOf(std::set<std::string>& out, const std::string& directory, const std::string& name)
{
  getPathOfImpl(out, directory, name);
}

void GetPathOf(std::set<std::string, NumericLastComponentLess>& out, const std::string& directory,
               const std::string& name)
{
  getPathOfImpl(out, directory, name);
}

void FindFilesWithExtension(std::vector<std::string>& out, const std::string& directory, const std::string& extension)
{
  out.clear();
  out.reserve(20);
  const std::string wanted = upper(extension);
  for (const Entry& entry : listEntries(directory, 333, "")) {
    if (entry.kind == kEntryFile && upper(FileExtension(entry.name)) == wanted) out.push_back(entry.path);
  }
}

}  // namespace ZDAL::AIDA
