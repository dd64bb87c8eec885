/*
 * Builds and rewrites path texts without touching the file system. JoinPath works on '/' paths;
 * the other two functions turn every '/' into a backslash and then merge pairs, and CollapsePath
 * first reduces runs of '/' so that they end as one.
 */
#include "yep/yep_paths.h"

#include <algorithm>

namespace ZDAL::AIDA::YEP {

namespace {

// Replaces every `pair` by `single`, left to right, without overlap.
std::string mergePairs(const std::string& text, const std::string& pair, const std::string& single)
{
  // One pass only halves a run: "a////b" becomes "a//b".
  std::string out;
  size_t position = 0;
  while (true) {
    const size_t found = text.find(pair, position);
    if (found == std::string::npos) break;
    out.append(text, position, found - position);
    out += single;
    position = found + pair.size();
  }
  out.append(text, position, std::string::npos);
  return out;
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name)
{
  // Paths of this system: '/' separates, a '\' is part of a name.
  const bool leadingSeparator = !name.empty() && name[0] == '/';
  // Returns before the leading '/' is dropped, so an absolute name stays absolute.
  if (directory.empty()) return name;
  const std::string bare = leadingSeparator ? name.substr(1) : name;
  if (directory.back() == '/') return directory + bare;
  return directory + "/" + bare;
}

std::string NormalizeSeparators(const std::string& path)
{
  std::string text = path;
  std::replace(text.begin(), text.end(), '/', '\\');
  // Merging would halve the two leading backslashes too; the prefix puts one back.
  const std::string prefix = text.rfind("\\\\", 0) == 0 ? "\\" : "";
  return prefix + mergePairs(text, "\\\\", "\\");
}

std::string CollapsePath(const std::string& path)
{
  std::string text = path;
  while (text.find("//") != std::string::npos) text = mergePairs(text, "//", "/");
  return NormalizeSeparators(text);
}

}  // namespace ZDAL::AIDA::YEP
