#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/http/http_request.h"
#include "server/request_result.h"
#include "server/server_connection_settings.h"
#include "server/server_message_target.h"

namespace wizard {

// Service of a server URL, by its scheme.
enum class ServiceType { Http, Https, Other };

// The parts of a split server URL.
struct CrackedUrl {
  ServiceType service = ServiceType::Other;
  std::string scheme;
  std::string host;
  std::string objectPath;  // from the "/" behind the host on, "/" when none
  int port = 0;
  std::string userName;
  std::string password;
};

// Base of the server requests that run on a worker thread and report to a window. It keeps
// its settings and message target alive for as long as it runs (the starter may go away
// first). Every request is one transfer of the HTTP layer; the session options of the
// settings (agent "Wizard", access type, HTTP version, time-outs) are fields of each
// transfer, so requests on two threads never change each other's options.
class ServerRequest {
 public:
  ServerRequest(std::shared_ptr<const ServerConnectionSettings> settings, std::shared_ptr<ServerMessageTarget> target);
  virtual ~ServerRequest();

  virtual RequestResult run();
  virtual RequestResult buildBody();
  virtual std::wstring resultText() const;
  // Tells the target that the request failed for the reason `why`: the text as an error,
  // then the failed state.
  void reportFailure(const std::wstring& why);
  // Asks the running transfer to stop (from any thread): it ends within about a second, also
  // while the server sends nothing. A request not started yet does not start its transfer.
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  // Splits `url`; false when it has no host or no "/" behind the host.
  static bool crackUrl(const std::string& url, CrackedUrl& parts);

 protected:
  // The transfer template of the settings, stopped by cancel; false for an unknown access type.
  bool openSession(plat::http::HttpRequest& request) const;
  // openSession and crackUrl of the server URL; false when either fails.
  bool connect(plat::http::HttpRequest& request, CrackedUrl& server) const;

  const ServerConnectionSettings& settings() const { return *settings_; }
  ServerMessageTarget& target() const { return *target_; }

  std::wstring resultText_;
  std::string body_;  // the body in the ANSI code page, as it is sent
  std::string boundary_;

 private:
  std::shared_ptr<const ServerConnectionSettings> settings_;
  std::shared_ptr<ServerMessageTarget> target_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace wizard
