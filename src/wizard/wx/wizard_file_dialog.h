#pragma once
// File Open on the screen: the model's filters, the remembered folder of the filter shown
// first, and the choice handed to the model. GTK's chooser cannot choose a folder in an open
// dialog (entering it only shows its files), so a data folder entered with its format's filter
// is accepted at once as the choice, as the model gives it.

#include <wx/filedlg.h>
#include <wx/timer.h>

#include <string>

#include "app/wizard_file_dialog_model.h"

namespace wizard {

class WizardFileDialog {
 public:
  WizardFileDialog(wxWindow* parent, const WizardFileDialogModel& model);

  // Shows the dialog; true with `choice` filled when the user chose a file or a data folder.
  bool run(FileDialogChoice& choice);
  wxFileDialog& dialog() { return dialog_; }

 private:
  static wxString wildcard(const WizardFileDialogModel& model);
  void onFolderChanged(const wxString& folder);

  const WizardFileDialogModel& model_;
  wxFileDialog dialog_;
  wxTimer watch_;         // looks at the folder shown while the dialog is open
  wxString lastFolder_;   // the folder seen last
  std::string accepted_;  // the path of a data folder accepted on entering it
};

}  // namespace wizard
