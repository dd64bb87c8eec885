#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wizard {

// The order in which a dropped path is tried as the engine's data-source formats. Formats are
// gone through as the engine lists them; folder formats are told by their marker files (matched
// without regard to case), file formats by their extensions; ".wiff" files are kept as Analyst
// and Agilent TOF candidates, tried after the loop (Agilent TOF first); a file is last tried as
// a text peak list (format 0).
class FormatDetector {
 public:
  static constexpr int32_t kText = 0;

  // The path that `path` stands for: a path to the marker file of an analysis folder ("fid",
  // "analysis.baf", "analysis.yep" or "_header.txt", in any letter case) stands for the folder
  // that holds it, as the file dialog and a dropped file give it; any other path for itself.
  static std::string analysisPath(const std::string& path);
  // The formats to try for `path` (UTF-8, "/" separators; a marker file counts as its
  // folder), in order.
  static std::vector<int32_t> tryOrder(const std::string& path, const std::vector<int32_t>& supportedFormats);
  // The text from the last "." of the whole path (a dot in a folder name counts); empty without one.
  static std::string extension(const std::string& path);
  static bool isFolder(const std::string& path);
  // Whether `folder` holds a file named `name` in any letter case.
  static bool holds(const std::string& folder, const std::string& name);
};

}  // namespace wizard
