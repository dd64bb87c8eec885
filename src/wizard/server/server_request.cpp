/*
 * Holds what server requests have in common: it turns the connection settings and the server's
 * address into a prepared HTTP request and reports failures to the message target. connect first
 * fills the request through openSession, then splits the address and adds its login. A derived
 * request supplies method, URL and body.
 */
#include "server/server_request.h"

#include "pal/ansi_code_page.h"
#include "core/pv_http_client.h"

namespace wizard {

using plat::http::HttpRequest;
using plat::http::HttpVersion;
using plat::http::ProxyMode;

ServerRequest::ServerRequest(std::shared_ptr<const ServerConnectionSettings> settings,
                             std::shared_ptr<ServerMessageTarget> target)
    : settings_(std::move(settings)), target_(std::move(target)) {}

ServerRequest::~ServerRequest() = default;

RequestResult ServerRequest::run() { return kRequestOk; }

RequestResult ServerRequest::buildBody() { return kRequestOk; }

std::wstring ServerRequest::resultText() const { return resultText_; }

// The text is sent and handled before the state is posted, so the window has the reason when the
// failure arrives.
void ServerRequest::reportFailure(const std::wstring& why) {
  target_->sendText(why, kTextError);
  target_->postProgress(0, kStateFailed);
}

bool ServerRequest::crackUrl(const std::string& url, CrackedUrl& parts) {
  halvorn::pv_http_client::url_parts split;
  // Returns before parts is touched, so a failed split leaves the caller's values as they were.
  if (!halvorn::pv_http_client::parseUrl(url, split)) return false;
  parts = CrackedUrl();
  parts.scheme = split.scheme;
  parts.service = split.scheme == "http" ? ServiceType::Http
                  : split.scheme == "https" ? ServiceType::Https
                                            : ServiceType::Other;
  parts.host = split.host;
  parts.objectPath = "/" + split.object;
  parts.port = split.port;
  parts.userName = split.userName;
  parts.password = split.password;
  return true;
}

bool ServerRequest::openSession(HttpRequest& request) const {
  request = HttpRequest();
  request.userAgent = "Wizard";
  request.proxy.bypass.clear();
  switch (settings_->accessType) {
    case 1: request.proxy.mode = ProxyMode::System; break;
    case 2: request.proxy.mode = ProxyMode::Direct; break;
    case 3:
      request.proxy.mode = ProxyMode::Named;
      request.proxy.server = PAL::toAnsiCodePage(settings_->proxyServer);
      break;
    // An access type outside 1 to 3 makes connect fail as well.
    default: return false;
  }
  request.version = settings_->httpMinorVersion == 0 ? HttpVersion::Http10 : HttpVersion::Http11;
  // A negative time-out is passed on as 0.
  const int seconds = settings_->httpTimeoutSeconds > 0 ? settings_->httpTimeoutSeconds : 0;
  request.connectTimeoutSeconds = seconds;
  request.idleTimeoutSeconds = seconds;
  request.totalTimeoutSeconds = 0;
  // Captures this, so the HTTP request must not be used after this object is gone.
  request.stopRequested = [this] { return cancelled(); };
  return true;
}

bool ServerRequest::connect(HttpRequest& request, CrackedUrl& server) const {
  if (!openSession(request)) return false;
  if (!crackUrl(PAL::toAnsiCodePage(settings_->serverUrl), server)) return false;
  // The login travels in fields of its own; the URL that SearchSubmission builds from these parts
  // does not contain it.
  request.userName = server.userName;
  request.password = server.password;
  return true;
}

}  // namespace wizard
