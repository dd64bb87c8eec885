#include "wizard_file_dialog.h"

#include <wx/filefn.h>
#include <wx/tokenzr.h>

#include "native_dialog.h"

namespace wizard {

WizardFileDialog::WizardFileDialog(wxWindow* parent, const WizardFileDialogModel& model)
    : model_(model),
      dialog_(parent, "Open", fileNameText(model.folderFor(model.initialFilterIndex())), "", wildcard(model),
              wxFD_OPEN | wxFD_FILE_MUST_EXIST) {
  dialog_.SetFilterIndex(model.initialFilterIndex() - 1);
  // wx keeps only the folder the program set and tells no change: the chooser itself tells
  // where the user went.
  folderWatch_ = watchChooserFolder(
      dialog_, [](void*, void* self) { static_cast<WizardFileDialog*>(self)->onFolderChanged(); }, this);
}

WizardFileDialog::~WizardFileDialog() { unwatchChooserFolder(dialog_, folderWatch_); }

wxString WizardFileDialog::pattern(const std::wstring& filterPattern) {
  // "*.*" is every file where the filters were made; GTK matches it only on names with a dot,
  // which would hide the marker files ("fid") and the other files of a data folder.
  wxString text;
  wxStringTokenizer parts(wxString(filterPattern), ";");
  while (parts.HasMoreTokens()) {
    const wxString part = parts.GetNextToken();
    if (!text.empty()) text += ";";
    text += part == "*.*" ? wxString("*") : part;
  }
  return text;
}

wxString WizardFileDialog::wildcard(const WizardFileDialogModel& model) {
  wxString text;
  for (const FileDialogFilter& filter : model.filters()) {
    if (!text.empty()) text += "|";
    text += wxString(filter.description) + "|" + pattern(filter.pattern);
  }
  return text;
}

void WizardFileDialog::onFolderChanged() {
  const std::string folder = chooserFolder(dialog_);
  if (folder.empty() || folder == lastFolder_) return;
  lastFolder_ = folder;
  if (!accepted_.empty() || !dialog_.IsModal()) return;
  const std::string path = model_.dataFolderChoice(dialog_.GetFilterIndex() + 1, folder);
  if (path.empty()) return;
  accepted_ = path;
  // The dialog ends once GTK has finished going into the folder.
  dialog_.CallAfter([this] {
    if (dialog_.IsModal()) dialog_.EndModal(wxID_OK);
  });
}

bool WizardFileDialog::run(FileDialogChoice& choice) {
  accepted_.clear();
  // The folder the dialog opens in is no choice of the user's.
  lastFolder_ = chooserFolder(dialog_);
  if (lastFolder_.empty()) lastFolder_ = fileNameBytes(dialog_.GetDirectory().empty() ? wxGetCwd() : dialog_.GetDirectory());
  const int shown = dialog_.ShowModal();
  if (shown != wxID_OK) return false;
  // Paths go on as the file system's bytes, which need not be UTF-8: GTK's own name of the
  // file, as wx's text of it may have lost them.
  std::string path = accepted_;
  if (path.empty()) path = chooserFile(dialog_);
  if (path.empty()) path = fileNameBytes(dialog_.GetPath());
  choice = model_.accept(dialog_.GetFilterIndex() + 1, path);
  return true;
}

void WizardFileDialog::cancel() {
  if (dialog_.IsModal()) dialog_.EndModal(wxID_CANCEL);
}

}  // namespace wizard
