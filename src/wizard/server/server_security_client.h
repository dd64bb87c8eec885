#pragma once

#include <cstdint>
#include <string>

#include "server/server_entry.h"
#include "app/wizard_context.h"

namespace wizard {

// The client of a search server's login script ("login.pl"): one GET per action, through the
// progress dialog, with the answer's "error", "errorstring" and "sessionID" lines read back.
//
// Every value is percent-encoded into the query, so no value can change the request. The log
// and the dialog show a display form with passwords as asterisks; session ids there and in the
// logged answers are shortened (HttpGetRequest masks them).
//
// The client keeps its own copy of the entry, which carries URL and credentials but the default
// access settings (ServerEntry's copy rule), so the login requests use the system's settings.
class ServerSecurityClient {
 public:
  // How the last answer was classified.
  enum ReplyKind : int32_t {
    kAccepted = 0,       // no "error" line, or error 0
    kNegativeCode = 1,   // a negative "error"
    kErrorNumber = 2,    // a positive "error": the server's security error numbers
    kRequestFailed = 3,  // the request failed, or the answer is a page ("HTML")
    kScriptMissing = 4,  // status 404
  };

  // The logout's own limit in seconds (less when the entry's time-out is shorter): the session
  // ends with the program or a change of server, which must not wait for a server that stays
  // silent for the length of a list time-out.
  static constexpr int32_t kLogoutTimeoutSeconds = 5;

  ServerSecurityClient(const ServerEntry& entry, const WizardContext& context);

  bool login(const std::wstring& user, const std::wstring& password, std::wstring& sessionId);
  bool guestLogin(std::wstring& sessionId);
  bool webAuthentication(std::wstring& sessionId);
  // On a refusal with an error number the caller's session id is emptied. Waits at most
  // kLogoutTimeoutSeconds.
  bool logout(std::wstring& sessionId);
  bool newPassword(const std::wstring& user, const std::wstring& password, const std::wstring& newPassword,
                   const std::wstring& confirmation);
  // See the table in the .cpp; `failure` tells whether the answer says nothing usable.
  bool isSecurityDisabled(std::wstring& sessionId, bool& failure);
  // Granted when accepted with a session id, which then replaces `sessionId`.
  bool isPermitted(int32_t task, std::wstring& sessionId);

  const std::wstring& errorText() const { return errorString_; }
  int32_t replyKind() const { return replyKind_; }
  int32_t errorNumber() const { return errorNumber_; }
  int32_t negativeCode() const { return negativeCode_; }
  const std::wstring& displayUrl() const { return displayUrl_; }

 private:
  // One query parameter: its name and value, and whether the log hides the value.
  struct Parameter {
    const wchar_t* name;
    std::wstring value;
    const wchar_t* mask;  // null: shown as it is
  };

  // `limitSeconds` above 0 shortens the entry's time-out for this request.
  void send(std::initializer_list<Parameter> parameters, int32_t limitSeconds = 0);
  void readAnswer(const std::wstring& answer);
  // Kind 0 gives the answer's session id; on kind 3 the error string becomes the HTTP error.
  bool sessionAction(std::initializer_list<Parameter> parameters, std::wstring& sessionId);
  bool takeHttpErrorOnFailure();

  int32_t replyKind_ = kAccepted;
  int32_t negativeCode_ = 0;
  int32_t errorNumber_ = 0;
  std::wstring sessionId_;
  std::wstring errorString_;
  std::wstring httpErrorText_;
  std::wstring displayUrl_;
  std::wstring scriptUrl_;
  std::wstring errorValue_;
  ServerEntry server_;
  WizardContext context_;
};

}  // namespace wizard
