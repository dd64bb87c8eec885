#pragma once

#include "platform/ui/dialog_model.h"
#include "server/server_entry.h"

namespace wizard {

class ServerSession;

// The dialog "Parvex Server Login - <host>" (185): asks for the user name and password
// (mode 1), or for a new password (mode 2), and logs in or changes the password with them.
// "Change..." switches from mode 1 to mode 2. OK stores the user name and password into the
// entry; the dialog closes with OK only when the login (or the change and the login after it)
// succeeded.
class LoginDialog : public plat::ui::DialogModel {
 public:
  static constexpr int kTemplateId = 185;
  static constexpr int kUserName = 1063;
  static constexpr int kPassword = 1064;   // hidden input
  static constexpr int kNewPassword = 1065;
  static constexpr int kConfirmation = 1066;
  static constexpr int kNewPasswordLabel = 1067;
  static constexpr int kConfirmationLabel = 1068;
  static constexpr int kChange = 1069;
  enum Mode : int { kModeLogin = 1, kModeChangePassword = 2 };

  LoginDialog(ServerSession& session, ServerEntry& entry, int mode);
  int mode() const { return mode_; }

 protected:
  void onInit() override;
  void onOk() override;
  void onCommand(int id) override;

 private:
  void layOut(int mode);

  ServerSession& session_;
  ServerEntry& entry_;
  int mode_;
  plat::ui::Rect designedDialog_;
  plat::ui::Rect designedOk_;
  plat::ui::Rect designedCancel_;
  plat::ui::Rect designedChange_;
};

}  // namespace wizard
