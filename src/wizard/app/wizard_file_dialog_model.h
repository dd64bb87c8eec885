#pragma once
// The model behind File Open: one filter per supported data-source format in a fixed order,
// the last filter used ("Settings"/"LastOpen", 1-based) and the last folder of each format
// (under the format's value name in "Settings"). The desktop's chooser cannot enter a data
// folder as a choice, so for the folder formats the user picks the marker file inside the
// data folder ("_header.txt", "fid", "analysis.yep", "analysis.baf") and the model turns it
// into the path that accepting the folder gives. A data folder is remembered as its parent.

#include <cstdint>
#include <string>
#include <vector>

#include "preferences/profile_store.h"

namespace wizard {

struct FileDialogFilter {
  int32_t format;
  std::wstring description;
  std::wstring pattern;    // ";"-separated patterns
  std::wstring valueName;  // where the last folder of the format is kept
};

struct FileDialogChoice {
  std::string path;
  int32_t format = 0;
};

class WizardFileDialogModel {
 public:
  WizardFileDialogModel(const std::vector<int32_t>& supportedFormats, const ProfileStore& store);

  const std::vector<FileDialogFilter>& filters() const { return filters_; }

  // The 1-based filter index to show first: "LastOpen" (default 1), or 1 when out of range.
  int initialFilterIndex() const;
  // The folder to show for the 1-based filter: its remembered folder, a data folder replaced
  // by its parent; empty when nothing is remembered or the folder does not exist.
  std::string folderFor(int filterIndex) const;
  // The user chose `chosenPath` (a file) with the 1-based filter: stores "LastOpen" and the
  // folder of the format and returns the path and format to process.
  FileDialogChoice accept(int filterIndex, const std::string& chosenPath) const;

  // `folder`'s parent when `folder` is a data folder of `format`, else `folder` itself.
  static std::string folderToRemember(int32_t format, const std::string& folder);
  // The user entered `folder` with the 1-based filter: when it is a data folder of the
  // filter's format, the path that accepting it gives (the folder's marker file, as if the
  // user had chosen that); else empty.
  std::string dataFolderChoice(int filterIndex, const std::string& folder) const;

 private:
  const FileDialogFilter* filterAt(int filterIndex) const;

  std::vector<FileDialogFilter> filters_;
  const ProfileStore& store_;
};

}  // namespace wizard
