#include "wizard_file_dialog.h"

#include <wx/filefn.h>

namespace wizard {

namespace {

constexpr int kWatchMs = 200;

}  // namespace

WizardFileDialog::WizardFileDialog(wxWindow* parent, const WizardFileDialogModel& model)
    : model_(model),
      dialog_(parent, "Open", wxString::FromUTF8(model.folderFor(model.initialFilterIndex())), "", wildcard(model),
              wxFD_OPEN | wxFD_FILE_MUST_EXIST) {
  dialog_.SetFilterIndex(model.initialFilterIndex() - 1);
  // GTK tells no change of folder to the dialog's owner: the folder shown is looked at instead.
  watch_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onFolderChanged(dialog_.GetDirectory()); });
}

wxString WizardFileDialog::wildcard(const WizardFileDialogModel& model) {
  wxString text;
  for (const FileDialogFilter& filter : model.filters()) {
    if (!text.empty()) text += "|";
    text += wxString(filter.description) + "|" + wxString(filter.pattern);
  }
  return text;
}

void WizardFileDialog::onFolderChanged(const wxString& folder) {
  if (folder.empty() || folder == lastFolder_) return;
  lastFolder_ = folder;
  if (!accepted_.empty() || !dialog_.IsModal()) return;
  const std::string path = model_.dataFolderChoice(dialog_.GetFilterIndex() + 1, folder.utf8_string());
  if (path.empty()) return;
  accepted_ = path;
  dialog_.EndModal(wxID_OK);
}

bool WizardFileDialog::run(FileDialogChoice& choice) {
  accepted_.clear();
  // The folder the dialog opens in is no choice of the user's.
  lastFolder_ = dialog_.GetDirectory().empty() ? wxGetCwd() : dialog_.GetDirectory();
  watch_.Start(kWatchMs);
  const int shown = dialog_.ShowModal();
  watch_.Stop();
  if (shown != wxID_OK) return false;
  const std::string path = accepted_.empty() ? dialog_.GetPath().utf8_string() : accepted_;
  choice = model_.accept(dialog_.GetFilterIndex() + 1, path);
  return true;
}

}  // namespace wizard
