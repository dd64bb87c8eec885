/*
 * Shows a modal message box, translating the port's icon and button choices into wx styles and
 * wx's result back into the port's answers. Each call to show logs the text, checks that someone
 * can answer, and keeps its box in open_ while ShowModal runs. answerOpenBoxes works from that
 * list, so it is meant to be called while show is still waiting.
 */
#include "wx_message_box.h"

#include "dialog_owner.h"
#include "native_dialog.h"
#include "app/non_interactive.h"
#include "pal/shown_name.h"
#include "app/wizard_text.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace wizard {

namespace {

using plat::ui::MessageButtons;
using plat::ui::MessageIcon;

long iconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return wxICON_INFORMATION;
    case MessageIcon::Warning:
      return wxICON_WARNING;
    case MessageIcon::Error:
      return wxICON_ERROR;
    case MessageIcon::Question:
      return wxICON_QUESTION;
    case MessageIcon::None:
      break;
  }
  return wxICON_NONE;
}

long buttonStyle(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
      return wxOK | wxCANCEL;
    case MessageButtons::YesNo:
      return wxYES_NO;
    case MessageButtons::YesNoCancel:
      return wxYES_NO | wxCANCEL;
    case MessageButtons::Ok:
      break;
  }
  return wxOK;
}

// Questions and boxes without an icon are logged as information.
int32_t logLevel(MessageIcon icon) {
  if (icon == MessageIcon::Error) return kLogError;
  return icon == MessageIcon::Warning ? kLogWarning : kLogInfo;
}

}  // namespace

int WxMessageBox::show(const std::wstring& text, const std::wstring& caption, MessageIcon icon,
                       MessageButtons buttons) {
  // The log keeps the whole text; the box shows an excerpt that fits the screen, however long a
  // text a server or the engine sent.
  if (log_) log_->addShown(logLevel(icon), maskAddressSecrets(text));
  // This comes after the log entry, so the question is already recorded when endAt is called.
  if (!NonInteractive::canAsk()) NonInteractive::endAt(caption + L": " + maskAddressSecrets(text));
  wxWindow* owner = dialogOwner(nullptr);
  const long style = buttonStyle(buttons) | iconStyle(icon) | stayAboveMainWindow();
  wxMessageDialog box(owner, wxString(shownExcerpt(PAL::shownBytes(text))), wxString(shownExcerpt(caption)), style);
  // The entry points at a box on this stack frame, so it must go before show returns. Boxes nest,
  // so the last entry is this call's own again once ShowModal is back.
  open_.push_back(OpenBox{&box, buttons});
  const int answer = box.ShowModal();
  open_.pop_back();
  switch (answer) {
    case wxID_OK:
      return plat::ui::kAnswerOk;
    case wxID_YES:
      return plat::ui::kAnswerYes;
    case wxID_NO:
      return plat::ui::kAnswerNo;
    default:
      // Any other result, a closed box included, becomes No for a Yes/No box and Cancel for the
      // rest, even one with only OK.
      return buttons == MessageButtons::YesNo ? plat::ui::kAnswerNo : plat::ui::kAnswerCancel;
  }
}

// Removes nothing from open_ itself: each waiting show drops its own entry.
void WxMessageBox::answerOpenBoxes() {
  // The newest first: a box shown over another returns before the one under it.
  for (auto box = open_.rbegin(); box != open_.rend(); ++box)
    answerNativeDialog(*box->dialog, box->buttons == MessageButtons::YesNo ? kNativeNo : kNativeCancel);
}

}  // namespace wizard
