/*
 * Turns each login action into one GET of the server's login script and sorts the answer into a
 * reply kind. The public actions all go through send, which builds the query, resets the results
 * of the previous action, fetches the text and passes a usable reply to readAnswer. They then
 * decide by replyKind_, sessionId_ and the error members. These describe the last request only, so
 * a caller such as ServerSession has to read them before it starts the next one.
 */
#include "server/server_security_client.h"

#include <cstdlib>
#include <memory>

#include "server/http_get_request.h"
#include "pal/ansi_code_page.h"
#include "server/request_progress_dialog.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

constexpr wchar_t kFixedTail[] = L"&display=nothing&onerrdisplay=nothing";

// The value of `line` when it starts with `name` followed by "=".
bool fieldValue(const std::wstring& line, const std::wstring& name, std::wstring& value) {
  // The "=" must follow the name directly, so a short name does not match a longer field: for
  // "error" the line "errorstring=x" has "s" at index 5 and is refused. An empty value, as in
  // "error=", is a match.
  if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() || line[name.size()] != L'=')
    return false;
  value = line.substr(name.size() + 1);
  return true;
}

std::wstring encodedValue(const std::wstring& value) {
  return PAL::fromAnsiCodePage(percentEncoded(PAL::toAnsiCodePage(value)));
}

}  // namespace

// No separator is put before the script name, so the entry's URL has to end with its own "/".
ServerSecurityClient::ServerSecurityClient(const ServerEntry& entry, const WizardContext& context)
    : scriptUrl_(entry.url() + L"login.pl"), server_(entry), context_(context) {
  // The copy keeps the default access settings, but the entry's time-out (the list time-out)
  // still bounds every login request.
  server_.setTimeoutSeconds(entry.timeoutSeconds());
}

// Builds two URLs in step, one to send and one to show: for user "ann" both hold "username=ann",
// but the shown one has the mask in place of the password.
void ServerSecurityClient::send(std::initializer_list<Parameter> parameters, int32_t limitSeconds) {
  std::wstring query;
  std::wstring shown;
  for (const Parameter& p : parameters) {
    const wchar_t* separator = query.empty() ? L"" : L"&";
    query += separator + std::wstring(p.name) + L"=" + encodedValue(p.value);
    shown += separator + std::wstring(p.name) + L"=" + (p.mask != nullptr ? p.mask : encodedValue(p.value));
  }
  const std::wstring url = scriptUrl_ + L"?" + query + kFixedTail;
  displayUrl_ = scriptUrl_ + L"?" + shown + kFixedTail;

  // Reset before the fetch, so an answer without a "sessionID" line leaves an empty id rather than
  // that of an earlier action. kAccepted stands when a successful request brings an empty reply.
  replyKind_ = kAccepted;
  negativeCode_ = 0;
  errorNumber_ = 0;
  sessionId_.clear();
  errorString_.clear();
  errorValue_.clear();
  std::shared_ptr<ServerEntry> access = server_.withAccessSettings();
  // The limit can only shorten: with 5, a time-out of 0 or 30 becomes 5, while 3 stays 3.
  if (limitSeconds > 0 && (access->timeoutSeconds() <= 0 || access->timeoutSeconds() > limitSeconds))
    access->setTimeoutSeconds(limitSeconds);
  auto request = std::make_shared<HttpGetRequest>(access, context_.log);
  const RequestOutcome outcome =
      RequestProgressDialog::fetchText(context_, request, maskAddressSecrets(displayUrl_), url, displayUrl_);
  httpErrorText_ = outcome.errorText;
  // A failure other than 404 still goes on to readAnswer when it has a body, since that may hold
  // the server's own error number.
  if (outcome.failed) replyKind_ = outcome.statusCode == 404 ? kScriptMissing : kRequestFailed;
  if (replyKind_ == kScriptMissing || outcome.reply.empty()) return;
  readAnswer(outcome.reply);
}

void ServerSecurityClient::readAnswer(const std::wstring& answer) {
  if (answer.find(L"HTML") != std::wstring::npos) {
    replyKind_ = kRequestFailed;
    return;
  }
  bool hasError = false;
  std::size_t begin = 0;
  while (begin < answer.size()) {
    std::size_t end = answer.find(L'\n', begin);
    if (end == std::wstring::npos) end = answer.size();
    std::wstring line = answer.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty()) continue;
    std::wstring value;
    // A field that occurs twice keeps its last value. The session id is taken even when the answer
    // has an error, which isSecurityDisabled needs for code -3.
    if (fieldValue(line, L"error", value)) {
      errorValue_ = value;
      hasError = true;
    } else if (fieldValue(line, L"errorstring", value)) {
      errorString_ = value;
    } else if (fieldValue(line, L"sessionID", value)) {
      sessionId_ = value;
    }
  }
  const long error = hasError ? std::wcstol(errorValue_.c_str(), nullptr, 10) : 0;
  // A failed request stays failed unless the answer names an error of its own.
  if (replyKind_ == kRequestFailed && error == 0) return;
  // A failed request can still change its kind here: with "error=4357" in its body it becomes
  // kErrorNumber, and ServerSession then sees an expired session.
  if (error < 0) {
    replyKind_ = kNegativeCode;
    negativeCode_ = static_cast<int32_t>(error);
  } else if (error > 0) {
    replyKind_ = kErrorNumber;
    errorNumber_ = static_cast<int32_t>(error);
  } else {
    replyKind_ = kAccepted;
  }
}

// Gives false in every case so that callers can return it directly. For kinds other than
// kRequestFailed the answer's own "errorstring" stays in place.
bool ServerSecurityClient::takeHttpErrorOnFailure() {
  if (replyKind_ == kRequestFailed) errorString_ = httpErrorText_;
  return false;
}

// `sessionId` is written only on acceptance. An accepted answer without an id empties it, so
// callers have to check for that.
bool ServerSecurityClient::sessionAction(std::initializer_list<Parameter> parameters, std::wstring& sessionId) {
  send(parameters);
  if (replyKind_ != kAccepted) return takeHttpErrorOnFailure();
  sessionId = sessionId_;
  return true;
}

bool ServerSecurityClient::login(const std::wstring& user, const std::wstring& password, std::wstring& sessionId) {
  return sessionAction({{L"action", L"login", nullptr}, {L"username", user, nullptr}, {L"password", password, L"****"}},
                       sessionId);
}

bool ServerSecurityClient::guestLogin(std::wstring& sessionId) {
  return sessionAction({{L"action", L"guestlogin", nullptr}}, sessionId);
}

bool ServerSecurityClient::webAuthentication(std::wstring& sessionId) {
  return sessionAction({{L"action", L"webauthentication", nullptr}}, sessionId);
}

bool ServerSecurityClient::logout(std::wstring& sessionId) {
  send({{L"action", L"logout", nullptr}, {L"sessionID", sessionId, nullptr}}, kLogoutTimeoutSeconds);
  // In the other cases the caller's id stays, even after an accepted logout;
  // ServerSession::logoutClient then clears it itself.
  if (replyKind_ == kErrorNumber) sessionId.clear();
  return replyKind_ == kAccepted;
}

bool ServerSecurityClient::newPassword(const std::wstring& user, const std::wstring& password,
                                       const std::wstring& newPassword, const std::wstring& confirmation) {
  send({{L"action", L"newpassword", nullptr},
        {L"username", user, nullptr},
        {L"password", password, L"****"},
        {L"newpw1", newPassword, L"*****"},
        {L"newpw2", confirmation, L"*****"}});
  if (replyKind_ != kAccepted) return takeHttpErrorOnFailure();
  return true;
}

// | answer                    | returns | session id   | failure |
// | accepted                  | false   | the answer's | off     |
// | negative code -3          | true    | the answer's | off     |
// | another negative code     | true    | empty        | on      |
// | an error number           | false   | empty        | off     |
// | request failed or a page  | false   | empty        | on      |
// | script missing            | false   | empty        | off     |
bool ServerSecurityClient::isSecurityDisabled(std::wstring& sessionId, bool& failure) {
  send({{L"action", L"issecuritydisabled", nullptr}});
  failure = false;
  sessionId.clear();
  switch (replyKind_) {
    case kAccepted:
      sessionId = sessionId_;
      return false;
    case kNegativeCode:
      if (negativeCode_ == -3) {
        sessionId = sessionId_;
      } else {
        failure = true;
      }
      return true;
    case kRequestFailed:
      failure = true;
      errorString_ = httpErrorText_;
      return false;
    case kScriptMissing:
      errorString_ = httpErrorText_;
      return false;
    default:
      return false;
  }
}

bool ServerSecurityClient::isPermitted(int32_t task, std::wstring& sessionId) {
  send({{L"action", L"ispermitted", nullptr},
        {L"sectask", std::to_wstring(task), nullptr},
        {L"sessionID", sessionId, nullptr}});
  // Acceptance alone is not enough: without a session id in the answer the task counts as not
  // permitted.
  if (replyKind_ == kAccepted && !sessionId_.empty()) {
    sessionId = sessionId_;
    return true;
  }
  if (replyKind_ == kRequestFailed) return takeHttpErrorOnFailure();
  // With a log, its message replaces the server's error string. replyKind_ and errorNumber_ stay
  // as they are, and ServerSession::isPermitted decides by them whether to renew.
  if (context_.log) {
    context_.log->add(kLogInfo, fillPlaceholders(L"Task %d not permitted on server '%s'",
                                                 {std::to_wstring(task), server_.hostKey()}));
    errorString_ = context_.log->lastMessage();
  }
  return false;
}

}  // namespace wizard
