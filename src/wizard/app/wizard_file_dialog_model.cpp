#include "app/wizard_file_dialog_model.h"

#include <sys/stat.h>

#include <algorithm>

#include "pal/utf8_lenient.h"

namespace wizard {

namespace {

constexpr const wchar_t* kSettings = L"Settings";
constexpr int32_t kMassLynx = 2;

const FileDialogFilter kFilterTable[] = {
    {1, L"Analyst (*.wiff)", L"*.wiff", L"AnalystFolder"},
    {11, L"Agilent TOF", L"*.wiff", L"AgilentTOF"},
    {9, L"Agilent LC/MSD Trap", L"*.*", L"AgilentLC"},
    {12, L"Zirido Apex/MicroTOF", L"*.*", L"Apex/MicroTOF (baf)"},
    {5, L"Zirido XMASS/XTOF", L"*.*", L"ZiridoFolder"},
    {6, L"Zirido Esquire", L"*.*", L"Esquire (yep)"},
    {3, L"Data Explorer (*.dat;*.ms;*.spc;*.t2d)", L"*.dat;*.ms;*.spc;*.t2d", L"DataExplorerFolder"},
    {2, L"Masslynx (*.*)", L"*.*", L"MasslynxFolder"},
    {7, L"Shimadzu Axima", L"*.run;*.run.gz", L"ShimadzuFolder"},
    {8, L"Shimadzu LCMS-IT-TOF", L"*.lcd", L"ShimadzuLCMSFolder"},
    {4, L"XCalibur (*.raw)", L"*.raw", L"XCaliburFolder"},
    {10, L"mzXML (*.*)", L"*.*", L"mzXML"},
    {0, L"Peak lists", L"*.*", L"TextFolder"},
};

// The file whose presence makes a folder a data folder of the format; null for file formats.
const char* markerFile(int32_t format) {
  switch (format) {
    case 2: return "_header.txt";
    case 5: return "fid";
    case 6:
    case 9: return "analysis.yep";
    case 12: return "analysis.baf";
    default: return nullptr;
  }
}

bool exists(const std::string& path, bool folder) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return folder ? S_ISDIR(info.st_mode) : true;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

WizardFileDialogModel::WizardFileDialogModel(const std::vector<int32_t>& supportedFormats,
                                             const ProfileStore& store)
    : store_(store) {
  for (const FileDialogFilter& filter : kFilterTable) {
    if (std::find(supportedFormats.begin(), supportedFormats.end(), filter.format) != supportedFormats.end())
      filters_.push_back(filter);
  }
}

const FileDialogFilter* WizardFileDialogModel::filterAt(int filterIndex) const {
  if (filterIndex < 1 || static_cast<std::size_t>(filterIndex) > filters_.size()) return nullptr;
  return &filters_[static_cast<std::size_t>(filterIndex - 1)];
}

int WizardFileDialogModel::initialFilterIndex() const {
  const int32_t last = store_.readInt(kSettings, L"LastOpen", 1);
  return filterAt(last) == nullptr ? 1 : last;
}

std::string WizardFileDialogModel::folderToRemember(int32_t format, const std::string& folder) {
  const char* marker = markerFile(format);
  if (marker == nullptr || folder.empty()) return folder;
  if (!exists(folder + "/" + marker, false)) return folder;
  return parentOf(folder);
}

std::string WizardFileDialogModel::folderFor(int filterIndex) const {
  const FileDialogFilter* filter = filterAt(filterIndex);
  if (filter == nullptr) return std::string();
  const std::string stored = PAL::fileNameToBytes(store_.readString(kSettings, filter->valueName, L""));
  const std::string folder = folderToRemember(filter->format, stored);
  return !folder.empty() && exists(folder, true) ? folder : std::string();
}

std::string WizardFileDialogModel::dataFolderChoice(int filterIndex, const std::string& folder) const {
  const FileDialogFilter* filter = filterAt(filterIndex);
  const char* marker = filter == nullptr ? nullptr : markerFile(filter->format);
  if (marker == nullptr || folder.empty() || !exists(folder, true)) return std::string();
  const std::string path = folder + "/" + marker;
  return exists(path, false) ? path : std::string();
}

FileDialogChoice WizardFileDialogModel::accept(int filterIndex, const std::string& chosenPath) const {
  const FileDialogFilter* filter = filterAt(filterIndex);
  FileDialogChoice choice{chosenPath, filter == nullptr ? 0 : filter->format};
  if (filter == nullptr) return choice;
  const std::string folder = parentOf(chosenPath);
  // A MassLynx run is the data folder itself, chosen through its "_header.txt".
  if (filter->format == kMassLynx && nameOf(chosenPath) == markerFile(kMassLynx)) choice.path = folder;
  const std::string remembered = folderToRemember(filter->format, folder);
  if (!remembered.empty()) store_.writeString(kSettings, filter->valueName, PAL::fileNameToWide(remembered));
  store_.writeInt(kSettings, L"LastOpen", filterIndex);
  return choice;
}

}  // namespace wizard
