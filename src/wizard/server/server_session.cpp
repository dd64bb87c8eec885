/*
 * Keeps one login to one server and renews it when the server reports it expired. reconnect is the
 * main path: attach logs out the old client and makes a new one, login probes the security and
 * logs in where needed, and decideAfterLogin turns the outcome into success, a message box or the
 * login dialog. isPermitted checks a task with the stored id and calls reconnect when that id has
 * expired. Several decisions read the client's last reply, so they must come before its next
 * request.
 */
#include "server/server_session.h"

#include "server/login_dialog.h"
#include "app/wizard_text.h"

namespace wizard {

using plat::ui::MessageButtons;
using plat::ui::MessageIcon;

namespace {

constexpr wchar_t kBoxCaption[] = L"Parvex Wizard";

// Security error numbers of the login script.
constexpr int32_t kInvalidPassword = 4354;
constexpr int32_t kSessionTimedOut = 4357;
constexpr int32_t kPasswordExpired = 4359;
constexpr int32_t kNotLoggedIn = 4360;
constexpr int32_t kInvalidSession = 4361;
constexpr int32_t kSessionTerminated = 4363;

// Why a login that the server accepted failed all the same.
constexpr wchar_t kNoSessionId[] = L"The server's login answer holds no session id";

}  // namespace

int ServerSession::messageBox(const std::wstring& text, MessageIcon icon, MessageButtons buttons) const {
  return context_.ui.message(text, kBoxCaption, icon, buttons);
}

// Nothing to log out counts as success. On failure the id stays, unless the client emptied it
// because of an error number.
bool ServerSession::logoutClient() {
  if (sessionId_.empty() || !client_) return true;
  const bool done = client_->logout(sessionId_);
  if (done) sessionId_.clear();
  return done;
}

bool ServerSession::attach(ServerEntry& entry) {
  errorText_.clear();
  // Must come before the new client is made, since the logout needs the old one and its server.
  // The result is ignored: attach succeeds even if the old server does not answer.
  logoutClient();
  loggedIn_ = false;
  client_ = std::make_unique<ServerSecurityClient>(entry, context_);
  sessionId_.clear();
  server_ = &entry;
  secured_ = false;
  return true;
}

// A false result is not always a failed login: it can come with secured_ false when the probe asks
// for no login, and decideAfterLogin treats that as success.
bool ServerSession::login(const std::wstring& user, const std::wstring& password) {
  errorText_.clear();
  // Assumed on until the probe says otherwise, because isPermitted grants every task while this is
  // false.
  secured_ = true;
  if (!client_) return false;
  bool failure = false;
  const bool enabled = client_->isSecurityDisabled(sessionId_, failure);
  if (failure) {
    errorText_ = client_->errorText();
    return false;
  }
  if (!enabled) {
    secured_ = false;
    errorText_ = client_->errorText();
    return false;
  }
  if (!sessionId_.empty()) {
    secured_ = false;
    return true;
  }
  if (user.empty()) {
    // The guest login is tried only when web authentication does not succeed. An acceptance
    // without an id does not lead on to it and ends as kNoSessionId.
    const bool answered = client_->webAuthentication(sessionId_) || client_->guestLogin(sessionId_);
    if (answered && !sessionId_.empty()) return true;
    errorText_ = answered ? kNoSessionId : client_->errorText();
    return false;
  }
  if (!client_->login(user, password, sessionId_)) {
    errorText_ = client_->errorText();
    return false;
  }
  if (sessionId_.empty()) errorText_ = kNoSessionId;
  return !sessionId_.empty();
}

bool ServerSession::loginWithStoredCredentials() {
  if (server_ == nullptr) return false;
  return login(server_->userName(), server_->password());
}

bool ServerSession::logout() {
  errorText_.clear();
  const bool done = logoutClient();
  loggedIn_ = false;
  return done;
}

bool ServerSession::probeSecurity(std::wstring& sessionId) {
  errorText_.clear();
  if (!client_) return false;
  bool failure = false;
  const bool result = client_->isSecurityDisabled(sessionId, failure);
  if (failure) {
    errorText_ = client_->errorText();
    return result;
  }
  if (result) return sessionId.empty();
  errorText_ = client_->errorText();
  return false;
}

// Needs a client. A wrong or expired password is not counted here, because a renewal would only
// send the same password again; decideAfterLogin handles those two with the login dialog.
bool ServerSession::isSessionExpiry() const {
  if (client_->replyKind() != ServerSecurityClient::kErrorNumber) return false;
  const int32_t number = client_->errorNumber();
  return number == kSessionTimedOut || number == kNotLoggedIn || number == kInvalidSession ||
         number == kSessionTerminated;
}

bool ServerSession::isPermitted(int32_t task) {
  errorText_.clear();
  if (!secured_) return true;
  if (!client_) return false;
  std::wstring id = sessionId_;
  if (client_->isPermitted(task, id)) {
    sessionId_ = id;
    return true;
  }
  errorText_ = client_->errorText();
  // One renewal only: the login of a renewal asks again, which must not renew once more.
  if (!isSessionExpiry() || renewing_ || server_ == nullptr) return false;
  renewing_ = true;
  const bool renewed = reconnect(*server_);
  renewing_ = false;
  if (!renewed || !client_) return false;
  // Read again, since reconnect has replaced the stored id.
  id = sessionId_;
  if (client_->isPermitted(task, id)) {
    sessionId_ = id;
    return true;
  }
  errorText_ = client_->errorText();
  return false;
}

std::wstring ServerSession::sessionQuery(bool withAmpersand) {
  if (sessionId_.empty()) return std::wstring();
  // Called for its effect on sessionId_, so the result is ignored. A failed renewal can leave the
  // id empty, hence the second check.
  isPermitted(kTaskRenew);
  if (sessionId_.empty()) return std::wstring();
  return (withAmpersand ? L"&" : L"") + std::wstring(L"sessionID=") + sessionId_;
}

bool ServerSession::changePassword(ServerEntry& entry, const std::wstring& newPassword,
                                   const std::wstring& confirmation) {
  errorText_.clear();
  if (!secured_) return true;
  if (!client_) return false;
  bool changed = client_->newPassword(entry.userName(), entry.password(), newPassword, confirmation);
  if (!changed) {
    // reconnect replaces client_, so after it the second attempt and the error texts below come
    // from the new client.
    if (isSessionExpiry()) reconnect(entry);
    errorText_ = client_->errorText();
    changed = client_->newPassword(entry.userName(), entry.password(), newPassword, confirmation);
  }
  if (changed) return true;
  messageBox(fillPlaceholders(L"Changing password failed ('%s')", {client_->errorText()}), MessageIcon::Error,
             MessageButtons::Ok);
  return false;
}

bool ServerSession::runLoginDialog(ServerEntry& entry, int mode) {
  LoginDialog dialog(*this, entry, mode);
  return context_.ui.runModal(dialog) == plat::ui::kResultOk;
}

bool ServerSession::decideAfterLogin(ServerEntry& entry, bool loginResult) {
  // failureKind_ stays kNoFailure here, so a false result from reconnect with that kind can mean
  // that the request itself failed.
  if (client_->replyKind() == ServerSecurityClient::kRequestFailed) return false;
  if (!secured_) return true;
  if (loginResult) {
    if (checkSearchPermission()) return true;
    failureKind_ = kNotPermitted;
    const std::wstring text = fillPlaceholders(
        L"User '%s' is not permitted to submit PMF searches to Parvex server '%s'.", {entry.userName(), entry.host()});
    if (context_.log) context_.log->add(kLogError, text);
    messageBox(text, MessageIcon::Error, MessageButtons::Ok);
    return false;
  }
  const bool numbered = client_->replyKind() == ServerSecurityClient::kErrorNumber;
  if (numbered && client_->errorNumber() == kPasswordExpired) {
    const std::wstring question = fillPlaceholders(
        L"Your password on the Parvex server '%s' has expired. Do you want to change password now?", {entry.host()});
    if (messageBox(question, MessageIcon::Question, MessageButtons::YesNo) != plat::ui::kAnswerYes) return false;
    return runLoginDialog(entry, LoginDialog::kModeChangePassword);
  }
  if (numbered && client_->errorNumber() == kInvalidPassword) return runLoginDialog(entry, LoginDialog::kModeLogin);
  // Also reached when the server accepted the login but gave no session id: the reply kind is then
  // kAccepted, not an error number.
  failureKind_ = kLoginRefused;
  return false;
}

bool ServerSession::reconnect(ServerEntry& entry) {
  failureKind_ = kNoFailure;
  attach(entry);
  if (context_.log)
    context_.log->add(kLogInfo, fillPlaceholders(L"Connect user '%s' to Parvex server '%s",
                                                 {entry.userName(), entry.host()}));
  // login runs first, as the argument, so decideAfterLogin sees its reply and the secured_ value
  // it set.
  const bool result = decideAfterLogin(entry, login(entry.userName(), entry.password()));
  loggedIn_ = result;
  return result;
}

}  // namespace wizard
