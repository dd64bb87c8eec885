/*
 * Derives a read format id from a file name or a path. Paths are normalised first; a directory is
 * handed to the tree search, and anything else is judged by its last component, without a check
 * that the file exists.
 */
#include "aida/format_id.h"

#include <map>

#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"

namespace ZDAL::AIDA {

int FormatIdFromFileName(const std::string& name)
{
  static const std::map<std::string, int> kNames = {
      {"ANALYSIS.BAF", kFormatBaf}, {"ANALYSIS.YEP", kFormatYep}, {"FID", kFormatXmass}, {"1R", kFormatXmass}};
  static const std::map<std::string, int> kExtensions = {
      {"MSF", kFormatMsfOrScs}, {"SCS", kFormatMsfOrScs}, {"SER", kFormatSer}, {"CSV", kFormatCsv},
      {"MS", kFormatMs},        {"MMD", kFormatMmd},      {"CDF", kFormatCdf}, {"RAW", kFormatRaw}};
  std::string upper = name;
  ToUpper(upper);
  // Whole names go first because ANALYSIS.BAF, ANALYSIS.YEP, FID and 1R have no entry in the
  // extension table.
  const auto byName = kNames.find(upper);
  if (byName != kNames.end()) return byName->second;
  const auto byExtension = kExtensions.find(FileExtension(upper));
  return byExtension == kExtensions.end() ? kFormatUnknown : byExtension->second;
}

int FormatIdFromPath(std::string& path)
{
  // A NUL byte ends the text the system sees: such a path names nothing that can be opened.
  if (path.find('\0') != std::string::npos) return kFormatUnknown;
  path = NormalizePath(path);
  if (GetPathStatus(path) == kPathDirectory) {
    // A separate copy, since path is also passed as the argument that the search may rewrite.
    const std::string directory = path;
    return FormatIdFromDirectoryTree(path, directory);
  }
  std::string name = path;
  LastPathComponent(name);
  return FormatIdFromFileName(name);
}

}  // namespace ZDAL::AIDA
