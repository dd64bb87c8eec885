#include "pal/file_name_match.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace PAL {

namespace {

std::string asciiLower(std::string text)
{
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool exists(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<std::string> sortedFolderNames(const std::string& folder)
{
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string findFileNoCase(const std::string& path)
{
  if (exists(path)) return path;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string wanted = asciiLower(path.substr(folder.size()));
  for (const std::string& name : sortedFolderNames(folder.empty() ? "." : folder)) {
    if (asciiLower(name) == wanted) return folder + name;
  }
  return path;
}

}  // namespace PAL
