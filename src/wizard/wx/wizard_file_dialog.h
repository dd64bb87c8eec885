#pragma once
// File Open on the screen: the model's filters ("*.*" shown as "*", every file), the remembered
// folder of the filter shown first, and the choice handed to the model. A data folder's marker
// file ("fid", ...) is listed and can be chosen; and since GTK's chooser cannot choose a folder
// in an open dialog (entering it only shows its files), a data folder entered with its
// format's filter is accepted at once as the choice, as the model gives it.

#include <wx/filedlg.h>

#include <string>

#include "app/wizard_file_dialog_model.h"

namespace wizard {

class WizardFileDialog {
 public:
  WizardFileDialog(wxWindow* parent, const WizardFileDialogModel& model);
  ~WizardFileDialog();
  WizardFileDialog(const WizardFileDialog&) = delete;
  WizardFileDialog& operator=(const WizardFileDialog&) = delete;

  // Shows the dialog; true with `choice` filled when the user chose a file or a data folder.
  bool run(FileDialogChoice& choice);
  // Ends the dialog being shown as its Cancel button does.
  void cancel();
  wxFileDialog& dialog() { return dialog_; }

 private:
  static wxString wildcard(const WizardFileDialogModel& model);
  static wxString pattern(const std::wstring& filterPattern);
  // The chooser went to another folder.
  void onFolderChanged();

  const WizardFileDialogModel& model_;
  wxFileDialog dialog_;
  unsigned long folderWatch_ = 0;  // the chooser's word of a new folder
  std::string lastFolder_;  // the folder seen last (bytes)
  std::string accepted_;  // the path of a data folder accepted on entering it
};

}  // namespace wizard
