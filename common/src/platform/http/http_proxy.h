#pragma once

#include <string>

namespace plat {
namespace http {

// How a request reaches its server.
enum class ProxyMode {
  Direct,  // connect to the server itself, whatever the environment says
  System,  // the system's settings: the http_proxy/https_proxy/no_proxy environment
  Named,   // the proxy named in `server`, bypassed for the hosts in `bypass`
};

// Proxy settings of one request. Credentials are handed to the proxy only when the
// user name is not empty.
struct HttpProxy {
  ProxyMode mode = ProxyMode::System;
  std::string server;  // "host" or "host:port", used in Named mode
  std::string bypass = "localhost,127.0.0.1,::1";  // hosts reached directly in Named mode
  std::string userName;
  std::string password;
};

}  // namespace http
}  // namespace plat
