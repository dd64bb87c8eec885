/*
 * Forwards desktop requests to the ports and gives a fixed answer where one is null, so callers
 * need no null checks.
 */
#include "platform/ui/ui_ports.h"

#include "platform/ui/dialog_model.h"

namespace plat {
namespace ui {

int UiPorts::message(const std::wstring& text, const std::wstring& caption, MessageIcon icon,
                     MessageButtons buttons) const {
  if (messageBox != nullptr) return messageBox->show(text, caption, icon, buttons);
  if (buttons == MessageButtons::YesNo) return kAnswerNo;
  return buttons == MessageButtons::Ok ? kAnswerOk : kAnswerCancel;
}

int UiPorts::runModal(DialogModel& dialog) const {
  if (dialogs != nullptr) return dialogs->runModal(dialog);
  // The dialog is ended without being opened, so neither its onInit nor its onCancel runs.
  dialog.endDialog(kResultCancel);
  return kResultCancel;
}

bool UiPorts::openInBrowser(const std::wstring& address) const {
  return browser != nullptr && browser->open(address);
}

}  // namespace ui
}  // namespace plat
