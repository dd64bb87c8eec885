/*
 * Finds files whose names may differ from the wanted text in ASCII case. Both lookups try a name
 * as written first and list its folder only when that fails, then take the first match in byte
 * order. findFileNoCase() treats only the last component this way, while resolvePathNoCase() walks
 * from left to right and looks each component up in the folder resolved so far.
 */
#include "pal/file_name_match.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace PAL {

namespace {

std::string asciiLower(std::string text)
{
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// stat() follows links, so a dangling link counts as missing here although a folder listing still
// names it.
bool exists(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<std::string> sortedFolderNames(const std::string& folder, bool& opened, bool& readFailed)
{
  std::vector<std::string> names;
  readFailed = false;
  DIR* dir = ::opendir(folder.c_str());
  opened = dir != nullptr;
  if (dir == nullptr) return names;
  for (;;) {
    // readdir() returns null both at the end and on failure; only errno, cleared before each call,
    // tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      readFailed = errno != 0;
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> sortedFolderNames(const std::string& folder)
{
  bool opened = false;
  bool readFailed = false;
  return sortedFolderNames(folder, opened, readFailed);
}

std::string findFileNoCase(const std::string& path)
{
  if (exists(path)) return path;
  const std::size_t slash = path.rfind('/');
  // The slash stays with the folder, so folder + name rebuilds a path: "a/B.txt" splits into "a/"
  // and "B.txt".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string wanted = asciiLower(path.substr(folder.size()));
  for (const std::string& name : sortedFolderNames(folder.empty() ? "." : folder)) {
    if (asciiLower(name) == wanted) return folder + name;
  }
  return path;
}

namespace {

// `name` in `folder` ("" for the current folder), as written or matched without case;
// empty when nothing matches.
std::string resolveComponent(const std::string& folder, const std::string& name)
{
  const std::string joined = folder + name;
  if (name == "." || name == ".." || exists(joined)) return name;
  const std::string wanted = asciiLower(name);
  for (const std::string& entry : sortedFolderNames(folder.empty() ? "." : folder)) {
    if (asciiLower(entry) == wanted) return entry;
  }
  return std::string();
}

}  // namespace

std::string resolvePathNoCase(const std::string& path)
{
  // A '\\' is an ordinary byte of a name: only '/' separates components.
  const std::string& text = path;
  std::string resolved = !text.empty() && text.front() == '/' ? "/" : "";
  bool searching = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    const std::string found = searching ? resolveComponent(resolved, component) : std::string();
    searching = !found.empty();
    resolved += searching ? found : component;
  }
  // The loop skips the empty piece after a final slash, so the slash is put back here; a path of
  // "/" alone already has it.
  if (text.size() > 1 && text.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

}  // namespace PAL
