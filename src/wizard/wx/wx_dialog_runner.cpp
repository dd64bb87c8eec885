#include "wx_dialog_runner.h"

#include "dialog_owner.h"
#include "model_dialog_window.h"
#include "processing_window.h"
#include "property_sheet_window.h"

namespace wizard {

int WxDialogRunner::runModal(plat::ui::DialogModel& dialog) {
  wxWindow* parent = dialogOwner(parent_);
  if (auto* job = dynamic_cast<ProcessingDialog*>(&dialog)) {
    ProcessingWindow window(parent, *job);
    return window.run();
  }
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
