#pragma once

#include <string>

#include "security/pv_security_options.h"
#include "security/pv_user.h"

namespace halvorn {

class pv_errs;

// The requests that the server security makes to the Fennary enterprise server: a login with
// name and password that yields a connection id, and the check whether a connection is still
// logged in. The server's address and database come from the security options.
//
// A connection id has the form prefix "|" user name suffix; the session id of an enterprise
// session is prefix "@" user name "_" suffix. Values joined into a URL are percent-encoded
// ("|" of a connection id stays); logged URLs show no password, and session and connection
// ids appear only shortened in log lines and error texts.
class pv_fennary_client {
 public:
  // Error codes of the login.
  enum loginCode : int {
    LOGIN_OK = 0,
    LOGIN_NO_USER_NAME = 1,    // the connection id does not hold the user's name
    LOGIN_NO_BAR = 2,          // the connection id holds no "|"
    LOGIN_NO_LINE_END = 3,     // no CR or LF follows "Connectionid="
    LOGIN_ERROR_TEXT = 4,      // an error text stood between the error markers
    LOGIN_UNCLOSED_ERROR = 5,  // the opening error marker without a closing one
    LOGIN_NO_MARKER = 6,       // neither a connection id nor an error marker
    LOGIN_REQUEST_FAILED = 7,
  };

  // Logs `user` in; true with the session-form id in `connectionId` (left as passed when the
  // reply holds no usable id) and the outcome in `code`.
  static bool validatePassword(pv_errs& errs, const pv_user& user, const pv_security_options& options,
                               const std::string& password, std::string& connectionId, int& code);
  // True when the server reports the connection of the enterprise session `sessionId` as
  // logged in; `userId` goes into the log lines.
  static bool verifyConnection(pv_errs& errs, const pv_security_options& options, const std::string& sessionId,
                               int userId);

  // Fetches `url` as every enterprise request does (no session id, the system's proxy);
  // the body in `reply`. A failure is recorded in `errs` by the HTTP client.
  static bool fetch(pv_errs& errs, const std::string& url, std::string& reply);
  // The reply's first 1200 characters without CR and LF, as the log and error texts show it;
  // a connection id in it ("Connectionid=" up to the line end) is shortened as session ids are.
  static std::string cleanedReply(const std::string& reply);
};

}  // namespace halvorn
