#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

namespace plat {
namespace http {

// Sends one HTTP request at a time over libcurl on the caller's thread.
//
// Contract: network, TLS and server failures never throw; they come back in the response
// (its stage says how far the request got, its error text why). A status other than 200 is
// not a failure of the transfer: the body of an error page is delivered like any other.
// Exceptions thrown by a body sink stop the transfer and are rethrown to the caller.
// Only http and https are spoken; redirects never lead to another protocol, nor from
// https to http. Certificates are always verified, host name included.
class HttpClient {
 public:
  // Receives the body piece by piece as it arrives; returning false stops the transfer
  // (the response then ends in stage Body).
  using BodySink = std::function<bool(const char* data, std::size_t size)>;

  // Performs `request`, handing the body to `sink` as it is read.
  static HttpResponse perform(const HttpRequest& request, const BodySink& sink);

  // Performs `request` and appends the body to `body`; a body that would pass `maxBytes`
  // stops the transfer in stage Body with the error text "reply larger than N bytes".
  static HttpResponse fetch(const HttpRequest& request, std::string& body, std::size_t maxBytes);
};

}  // namespace http
}  // namespace plat
