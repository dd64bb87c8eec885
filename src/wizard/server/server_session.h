#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/server_entry.h"
#include "server/server_security_client.h"
#include "app/wizard_context.h"

namespace wizard {

// The login session with the current search server: whether its security is on, the session
// id it handed out, logging in (with the stored user, through the web server or as a guest),
// checking that the user may search, renewing an expired session once and changing an expired
// password. All operations run on the user-interface thread.
class ServerSession {
 public:
  // Why the last `reconnect` failed.
  enum FailureKind : int32_t { kNoFailure = 0, kLoginRefused = 1, kNotPermitted = 2 };
  // Tasks of `isPermitted`.
  static constexpr int32_t kTaskSearch = 1;
  static constexpr int32_t kTaskRenew = 20;

  explicit ServerSession(const WizardContext& context) : context_(context) {}
  // Deletes the client without logging out.
  ~ServerSession() = default;
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // Logs the previous session out and starts afresh with `entry` (kept, not owned).
  bool attach(ServerEntry& entry);
  bool login(const std::wstring& user, const std::wstring& password);
  bool loginWithStoredCredentials();
  bool logout();
  // Probes the server's security: true when it is on and handed out no session id (a login is
  // needed); false when it handed out `sessionId` (security off), or with `errorText` when the
  // probe was refused or failed.
  bool probeSecurity(std::wstring& sessionId);
  bool isPermitted(int32_t task);
  bool checkSearchPermission() { return isPermitted(kTaskSearch); }
  // "&sessionID=<id>" (or without "&"); empty without a session. Renews the session first.
  std::wstring sessionQuery(bool withAmpersand);
  bool changePassword(ServerEntry& entry, const std::wstring& newPassword, const std::wstring& confirmation);
  // Attaches `entry` and logs in, asking the user where the server wants it; see the .cpp.
  bool reconnect(ServerEntry& entry);

  const std::wstring& sessionId() const { return sessionId_; }
  const std::wstring& errorText() const { return errorText_; }
  int32_t failureKind() const { return failureKind_; }
  bool secured() const { return secured_; }
  bool loggedIn() const { return loggedIn_; }
  ServerEntry* server() const { return server_; }
  const WizardContext& context() const { return context_; }

 private:
  bool logoutClient();
  int messageBox(const std::wstring& text, plat::ui::MessageIcon icon, plat::ui::MessageButtons buttons) const;
  bool isSessionExpiry() const;
  bool runLoginDialog(ServerEntry& entry, int mode);
  bool decideAfterLogin(ServerEntry& entry, bool loginResult);

  WizardContext context_;
  std::wstring errorText_;
  int32_t failureKind_ = kNoFailure;
  bool secured_ = false;
  std::wstring sessionId_;
  std::unique_ptr<ServerSecurityClient> client_;
  bool loggedIn_ = false;
  ServerEntry* server_ = nullptr;
  bool renewing_ = false;  // a session renewal of isPermitted is under way
};

}  // namespace wizard
