/*
 * Works out which data-source formats to try for a path, and in what order. tryOrder first swaps a
 * marker file for its folder through analysisPath, then lets claims test each supported format
 * against that path, its folder state and its lowered extension. No state is kept between calls,
 * so the answer follows the disk at that moment.
 */
#include "job/format_detector.h"

#include <sys/stat.h>

#include "pal/file_name_match.h"
#include "pal/code_cvt.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

// ASCII letters lowered byte by byte: a file name need not be UTF-8.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether the format claims the path at once.
bool claims(int32_t format, const std::string& path, bool folder, const std::string& ext) {
  const bool file = !folder;
  switch (format) {
    case 2: return folder && FormatDetector::holds(path, "_header.txt");
    case 3: return file && (ext == ".dat" || ext == ".t2d" || ext == ".ms" || ext == ".spc");
    case 4: return file && ext == ".raw";
    case 5: return FormatDetector::holds(path, "fid");
    case 6:
    case 9: return FormatDetector::holds(path, "Analysis.yep");
    // The extension of "x.run.gz" is only ".gz", so the tail of the whole path is compared.
    case 7: return file && (ext == ".run" || endsWith(lower(path), ".run.gz"));
    case 8: return file && ext == ".lcd";
    // Takes every path that is not an existing folder, even a missing one, since isFolder is false
    // when stat fails.
    case 10: return file;
    case 12: return FormatDetector::holds(path, "Analysis.baf");
    default: return false;
  }
}

}  // namespace

std::string FormatDetector::extension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

bool FormatDetector::isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FormatDetector::holds(const std::string& folder, const std::string& name) {
  struct stat info {};
  return ::stat(PAL::findFileNoCase(folder + "/" + name).c_str(), &info) == 0;
}

std::string FormatDetector::analysisPath(const std::string& path) {
  static const char* const kMarkers[] = {"fid", "analysis.baf", "analysis.yep", "_header.txt"};
  const std::size_t slash = path.find_last_of('/');
  // A marker directly under the root stays as it is: cutting "/fid" at slash 0 would leave an
  // empty path.
  if (slash == std::string::npos || slash == 0) return path;
  const std::string name = lower(path.substr(slash + 1));
  for (const char* marker : kMarkers) {
    struct stat info {};
    // Only a regular file counts, so a folder that is itself named "fid" is not replaced by its
    // parent.
    if (name == marker && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path.substr(0, slash);
  }
  return path;
}

std::vector<int32_t> FormatDetector::tryOrder(const std::string& given, const std::vector<int32_t>& supportedFormats) {
  const std::string path = analysisPath(given);
  const bool folder = isFolder(path);
  const std::string ext = lower(extension(path));
  std::vector<int32_t> order;
  bool analyst = false;
  bool agilent = false;
  for (int32_t format : supportedFormats) {
    if (format == 1 || format == 11) {
      // Formats 1 and 11 are only noted here, which makes their final order independent of the
      // list: "a.wiff" with {1, 10, 11} gives 10, 11, 1, 0.
      const bool wiff = !folder && ext == ".wiff";
      (format == 1 ? analyst : agilent) |= wiff;
      continue;
    }
    if (claims(format, path, folder, ext)) order.push_back(format);
  }
  if (agilent) order.push_back(11);
  if (analyst) order.push_back(1);
  // Added whether or not the engine lists it; a folder that no format claims therefore yields an
  // empty order.
  if (!folder) order.push_back(kText);
  return order;
}

}  // namespace wizard
