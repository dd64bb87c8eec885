#include "wx_dialog_runner.h"

#include "app/non_interactive.h"
#include "dialog_owner.h"
#include "model_dialog_window.h"
#include "processing_window.h"
#include "property_sheet_window.h"
#include "platform/ui/property_sheet_model.h"
#include "server/request_progress_dialog.h"
#include "server/request_wait_dialog.h"

namespace wizard {

namespace {

// What a dialog asks, as standard error tells it where no one can answer: its caption, and for
// the preferences sheet the pages it shows.
std::wstring shownQuestion(plat::ui::DialogModel& dialog) {
  // A dialog names itself before it is opened; one that would not is named by its template.
  std::wstring text = dialog.caption().empty() ? L"the dialog of template " + std::to_wstring(dialog.templateId())
                                               : L"the dialog '" + dialog.caption() + L"'";
  if (auto* sheet = dynamic_cast<plat::ui::PropertySheetModel*>(&dialog)) {
    text += sheet->pageCount() == 1 ? L" on its page '" : L" with its pages '";
    for (int i = 0; i < sheet->pageCount(); ++i) text += (i > 0 ? L"', '" : L"") + sheet->page(i).caption();
    text += L"'";
  }
  return text;
}

}  // namespace

int WxDialogRunner::runModal(plat::ui::DialogModel& dialog) {
  wxWindow* parent = dialogOwner(parent_);
  if (auto* job = dynamic_cast<ProcessingDialog*>(&dialog)) {
    ProcessingWindow window(parent, *job);
    return window.run();
  }
  // The request dialogs end by themselves; every other dialog waits for its user.
  const bool endsByItself =
      dynamic_cast<RequestProgressDialog*>(&dialog) != nullptr || dynamic_cast<RequestWaitDialog*>(&dialog) != nullptr;
  if (!endsByItself && !NonInteractive::canAsk()) NonInteractive::endAt(shownQuestion(dialog));
  int result = plat::ui::kResultCancel;
  if (runSheetDialog(parent, dialog, result)) return result;
  const DialogLayout* layout = dialogLayout(dialog.templateId());
  if (layout == nullptr) {
    dialog.open();
    if (!dialog.ended()) dialog.endDialog(plat::ui::kResultCancel);
    return dialog.result();
  }
  ModelDialogWindow window(parent, dialog, *layout);
  return window.run();
}

}  // namespace wizard
