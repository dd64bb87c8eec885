#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/http/http_proxy.h"

namespace plat {
namespace http {

enum class HttpMethod { Get, Post };

// HTTP version of the request line. Default lets the library choose.
enum class HttpVersion { Default, Http10, Http11 };

// One request. Certificates of https servers are verified against the system's trust
// store (or `caFile` when given), host name included; switching that off is not offered.
struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;                   // complete http:// or https:// URL
  std::string body;                  // POST body, sent as is
  std::vector<std::string> headers;  // extra header lines, "Name: value"
  std::string userAgent;
  HttpVersion version = HttpVersion::Default;
  HttpProxy proxy;
  std::string userName;  // server credentials (basic authentication) when not empty
  std::string password;
  int connectTimeoutSeconds = 60;   // establishing the connection
  int idleTimeoutSeconds = 60;      // longest wait for the next byte while sending or receiving
  int totalTimeoutSeconds = 0;      // whole transfer; 0 for no limit
  bool followRedirects = false;     // at most `maxRedirects`, never from https to http
  int maxRedirects = 5;
  std::string caFile;  // PEM file of trusted certificates in place of the system's store
  // Asked while the transfer runs, at least once a second even when no byte moves (from the
  // transfer's thread); true ends the transfer as a sink that returns false does.
  std::function<bool()> stopRequested;
};

}  // namespace http
}  // namespace plat
