/*
 * Logs users in to the enterprise server and checks existing connections by fetching a URL and
 * searching the reply for fixed markers. Both checks log a masked form of their URL, fetch the
 * real one and log a shortened reply before judging it. A login turns the server's connection id
 * into the session form and the later check turns it back, so the two conversions must stay each
 * other's inverse. No state is kept between calls: results go out through reference parameters,
 * progress and failures alike through `errs`.
 */
#include "security/pv_fennary_client.h"

#include <algorithm>

#include "platform/http/url_masking.h"
#include "core/pv_connection_settings.h"
#include "core/pv_errs.h"
#include "core/pv_http_client.h"
#include "core/pv_url_encoding.h"

namespace halvorn {

namespace {

constexpr int kUnreachable = 4373;
constexpr int kBadConnectionId = 4375;
constexpr int kBadPassword = 4376;
constexpr int kNotLoggedIn = 4377;
// The trace codes go through the same setError as the failures, so an entry in `errs` does not by
// itself mean that a call failed.
constexpr int kTraceLoginUrl = 4880;
constexpr int kTraceReply = 4881;
constexpr int kTraceLoginOk = 4882;
constexpr int kTraceCheckUrl = 4883;
constexpr int kTraceCheckOk = 4884;
constexpr std::size_t kShownReplyLength = 1200;

const std::string kConnectionMarker = "Connectionid=";
const std::string kLoggedInMarker = "logged_in=true";
const std::string kErrorOpen = "<div class=error>";
const std::string kErrorClose = "</div>";

std::string loginUrl(const pv_security_options& options, const std::string& userName, const std::string& password) {
  return options.getFennaryAppServerURL() + "/rc?rc?command=login&page=CheckLoginPV&username=" +
         encodeUrlValue(userName) + "&password=" + encodeUrlValue(password) +
         "&database=" + encodeUrlValue(options.getFennaryDatabaseName()) +
         "&nexturl=rc?command=page&page=CheckLoginPV&action=login";
}

// The id is joined in as given, so the caller must encode it first; verifyConnection also passes a
// masked id here to build the URL for the log.
std::string checkUrl(const pv_security_options& options, const std::string& connectionId) {
  return options.getFennaryAppServerURL() + "/rc?command=page&page=CheckLoginPV&connectionid=" + connectionId +
         "&action=check";
}

// The text between the error markers; false when they are not both there.
bool errorText(const std::string& reply, std::string& text) {
  const std::size_t open = reply.find(kErrorOpen);
  if (open == std::string::npos) return false;
  const std::size_t start = open + kErrorOpen.size();
  // The search starts behind the opening marker, so a closing marker earlier in the reply is not
  // taken. `text` is set only on success, which lets callers fall back to the cleaned reply.
  const std::size_t close = reply.find(kErrorClose, start);
  if (close == std::string::npos) return false;
  text = reply.substr(start, close - start);
  return true;
}

// Takes the connection id after the marker at `at` into session form; the login code.
int sessionFormId(const std::string& reply, std::size_t at, const std::string& userName, std::string& connectionId) {
  const std::size_t start = at + kConnectionMarker.size();
  const std::size_t end = reply.find_first_of("\r\n", start);
  if (end == std::string::npos) return pv_fennary_client::LOGIN_NO_LINE_END;
  connectionId = reply.substr(start, end - start);
  const std::size_t bar = connectionId.find('|');
  if (bar == std::string::npos) return pv_fennary_client::LOGIN_NO_BAR;
  // With the user name "joe", the id "12|joe77" becomes "12@joe77" here and "12@joe_77" after the
  // insert below.
  connectionId[bar] = '@';
  const std::size_t name = connectionId.find(userName);
  if (name == std::string::npos) return pv_fennary_client::LOGIN_NO_USER_NAME;
  connectionId.insert(name + userName.size(), "_");
  return pv_fennary_client::LOGIN_OK;
}

}  // namespace

bool pv_fennary_client::fetch(pv_errs& errs, const std::string& url, std::string& reply) {
  const pv_connection_settings settings("", "", "", "");
  pv_http_client client(&errs, &settings);
  if (!client.getURL(url.c_str())) return false;
  reply = client.getResult();
  return true;
}

std::string pv_fennary_client::cleanedReply(const std::string& reply) {
  // A connection id that the reply carries is as good as a password: it is shown shortened.
  std::string masked = reply.substr(0, kShownReplyLength);
  for (std::size_t at = masked.find(kConnectionMarker); at != std::string::npos;) {
    const std::size_t start = at + kConnectionMarker.size();
    // When the cut has removed the line end, the search gives npos and the minimum is the end of
    // the text, so a partly cut id is still shortened.
    const std::size_t end = std::min(masked.find_first_of("\r\n", start), masked.size());
    const std::string shortened = plat::http::maskSecret(masked.substr(start, end - start));
    masked.replace(start, end - start, shortened);
    at = masked.find(kConnectionMarker, start + shortened.size());
  }
  std::string shown;
  // CR and LF may go only after the loop above, which needs them to see where an id stops.
  for (char c : masked) {
    if (c != '\r' && c != '\n') shown += c;
  }
  return shown;
}

bool pv_fennary_client::validatePassword(pv_errs& errs, const pv_user& user, const pv_security_options& options,
                                         const std::string& password, std::string& connectionId, int& code) {
  code = LOGIN_OK;
  const std::string url = loginUrl(options, user.getName(), password);
  errs.setError(kTraceLoginUrl, plat::http::maskUrlSecrets(url).c_str());
  std::string reply;
  if (!fetch(errs, url, reply)) {
    code = LOGIN_REQUEST_FAILED;
    errs.setError(kUnreachable);
    return false;
  }
  const std::string cleaned = cleanedReply(reply);
  errs.setError(kTraceReply, cleaned.c_str());
  const std::size_t at = reply.find(kConnectionMarker);
  // The connection marker is tested before the error markers, so a reply that carries both is
  // judged by its id alone.
  if (at != std::string::npos) {
    code = sessionFormId(reply, at, user.getName(), connectionId);
    const std::string shownId = plat::http::maskSecret(connectionId);
    if (code != LOGIN_OK) {
      errs.setError(shownId, user.getID(), kBadConnectionId, shownId.c_str());
      return false;
    }
    errs.setError(shownId, user.getID(), kTraceLoginOk);
    return true;
  }
  std::string text;
  // errorText returns false both for no marker and for an unclosed one; this separate search tells
  // the two codes apart.
  if (reply.find(kErrorOpen) == std::string::npos) {
    code = LOGIN_NO_MARKER;
    text = cleaned;
  } else if (!errorText(reply, text)) {
    code = LOGIN_UNCLOSED_ERROR;
    text = cleaned;
  } else {
    code = LOGIN_ERROR_TEXT;
  }
  errs.setError(kBadPassword, text.c_str());
  return false;
}

bool pv_fennary_client::verifyConnection(pv_errs& errs, const pv_security_options& options,
                                         const std::string& sessionId, int userId) {
  const std::string shownId = plat::http::maskSecret(sessionId);
  std::string connectionId = sessionId;
  const std::size_t at = connectionId.find('@');
  const std::size_t underscore = connectionId.rfind('_');
  // A session id without both separators cannot be turned back, so it fails before any request is
  // sent.
  if (at == std::string::npos || underscore == std::string::npos) {
    errs.setError(shownId, userId, kNotLoggedIn, shownId.c_str());
    return false;
  }
  connectionId[at] = '|';
  // The last underscore is the one to drop, since the user name may hold others: "12@a_b_77"
  // becomes "12|a_b77".
  connectionId.erase(connectionId.rfind('_'), 1);
  const std::string url = checkUrl(options, encodeUrlValue(connectionId, "|"));
  errs.setError(shownId, userId, kTraceCheckUrl, checkUrl(options, plat::http::maskSecret(connectionId)).c_str());
  std::string reply;
  if (!fetch(errs, url, reply)) {
    errs.setError(shownId, userId, kUnreachable);
    return false;
  }
  const std::string cleaned = cleanedReply(reply);
  errs.setError(shownId, userId, kTraceReply, cleaned.c_str());
  // The raw reply is searched, because the marker may stand beyond the part that cleanedReply
  // keeps.
  if (reply.find(kLoggedInMarker) != std::string::npos) {
    errs.setError(shownId, userId, kTraceCheckOk);
    return true;
  }
  std::string text;
  if (!errorText(reply, text)) text = cleaned;
  errs.setError(shownId, userId, kNotLoggedIn, text.c_str());
  return false;
}

}  // namespace halvorn
