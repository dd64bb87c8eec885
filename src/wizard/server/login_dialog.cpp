/*
 * Asks for a login or a new password and stays open until the session accepts it or the user
 * cancels. One layout routine serves both modes and records the mode, which the OK handler reads
 * to choose its path. The typed values travel through the caller's server entry, which therefore
 * carries the outcome. Session and entry are held by reference and must outlive the dialog.
 */
#include "server/login_dialog.h"

#include "server/server_session.h"
#include "app/wizard_text.h"

namespace wizard {

using plat::ui::kIdCancel;
using plat::ui::kIdOk;
using plat::ui::Rect;

namespace {

// The designed layout, in pixels.
constexpr Rect kDialogRect{0, 0, 360, 210};
struct Placed {
  int id;
  Rect rect;
};
// Wide enough for the longest caption of each control ("New password:", "Change Password").
constexpr Placed kLayout[] = {
    {LoginDialog::kUserName, {130, 10, 220, 26}},
    {LoginDialog::kPassword, {130, 40, 220, 26}},
    {LoginDialog::kChange, {260, 72, 90, 28}},
    {LoginDialog::kNewPasswordLabel, {10, 109, 115, 20}},
    {LoginDialog::kNewPassword, {130, 106, 220, 26}},
    {LoginDialog::kConfirmationLabel, {10, 139, 115, 20}},
    {LoginDialog::kConfirmation, {130, 136, 220, 26}},
    {kIdOk, {20, 172, 140, 28}},
    {kIdCancel, {165, 172, 90, 28}},
};
constexpr int kMarginBelowChange = 10;

}  // namespace

LoginDialog::LoginDialog(ServerSession& session, ServerEntry& entry, int mode)
    : DialogModel(kTemplateId), session_(session), entry_(entry), mode_(mode) {
  setRect(kDialogRect);
  for (const Placed& placed : kLayout) control(placed.id).rect = placed.rect;
  setText(kChange, L"Change...");
  setText(kIdOk, L"OK");
  setText(kIdCancel, L"Cancel");
  // Named before it is opened: where no one can answer, the question names the dialog unopened.
  setCaption(L"Parvex Server Login - " + entry_.host());
}

void LoginDialog::onInit() {
  // layOut overwrites the live rectangles, so the designed ones are saved before its first call;
  // each later layout starts from them and shifts do not add up.
  designedOk_ = control(kIdOk).rect;
  designedCancel_ = control(kIdCancel).rect;
  designedChange_ = control(kChange).rect;
  designedDialog_ = rect();
  setCaption(L"Parvex Server Login - " + entry_.host());
  layOut(mode_);
  setText(kUserName, entry_.userName());
  setText(kPassword, entry_.password());
}

void LoginDialog::layOut(int mode) {
  mode_ = mode;
  const bool changing = mode == kModeChangePassword;
  for (int id : {kNewPassword, kConfirmation, kNewPasswordLabel, kConfirmationLabel}) show(id, changing);
  show(kChange, !changing);
  Rect dialog = designedDialog_;
  Rect ok = designedOk_;
  Rect cancel = designedCancel_;
  if (changing) {
    // The hidden "Change..." button frees the right side: both buttons move by Cancel's width of
    // 90, OK from 20 to 110 and Cancel from 165 to 255, ending at 345 of 360.
    ok.x += designedCancel_.width;
    cancel.x += designedCancel_.width;
    setText(kIdOk, wizardString(191));
    setFocus(kNewPassword);
  } else {
    // Without the new-password rows OK and Cancel move up beside "Change...", from 172 to 72, and
    // the dialog shrinks from 210 to 72 + 28 + 10 = 110.
    ok.y = designedChange_.y;
    cancel.y = designedChange_.y;
    dialog.height = designedChange_.y + designedChange_.height + kMarginBelowChange;
    setText(kIdOk, wizardString(192));
    setFocus(kPassword);
  }
  control(kIdOk).rect = ok;
  control(kIdCancel).rect = cancel;
  setRect(dialog);
  centre();
}

void LoginDialog::onCommand(int id) {
  if (id == kChange) layOut(kModeChangePassword);
}

void LoginDialog::onOk() {
  // Stored before the server is asked, since the session reads them from the entry; they stay
  // there even when the login fails.
  entry_.setUserName(text(kUserName));
  entry_.setPassword(text(kPassword));
  if (mode_ == kModeLogin) {
    // A failed login leaves the dialog open for another try.
    if (session_.reconnect(entry_)) endDialog(plat::ui::kResultOk);
    return;
  }
  const std::wstring newPassword = text(kNewPassword);
  if (!session_.changePassword(entry_, newPassword, text(kConfirmation))) return;
  const std::wstring done = fillPlaceholders(L"Password successfully changed for user '%s' on server '%s'",
                                             {entry_.userName(), entry_.host()});
  const WizardContext& context = session_.context();
  if (context.log) context.log->add(kLogInfo, done);
  context.ui.message(done, L"Parvex Wizard", plat::ui::MessageIcon::Information, plat::ui::MessageButtons::Ok);
  // The change itself needs the old password in the entry; the new one replaces it only after the
  // change succeeded, so that the following login uses it.
  entry_.setPassword(newPassword);
  if (session_.reconnect(entry_)) endDialog(plat::ui::kResultOk);
}

}  // namespace wizard
