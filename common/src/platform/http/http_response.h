#pragma once

#include <string>

namespace plat {
namespace http {

// Where a request stopped.
enum class HttpStage {
  Done,     // the whole reply was read
  Setup,    // the request could not be prepared
  Send,     // no reply status arrived (connection, TLS, sending or time-out before the status)
  Body,     // the status arrived but the body could not be read whole
};

// Outcome of one request. `statusCode` and `statusText` come from the last status line
// received ("HTTP/1.1 404 Not Found" gives 404 and "Not Found"), 0 and empty when none.
struct HttpResponse {
  HttpStage stage = HttpStage::Setup;
  int statusCode = 0;
  std::string statusText;
  std::string errorText;  // why the request stopped early; empty when stage is Done
  bool timedOut = false;  // stopped because a connect, idle or overall time limit ran out

  bool completed() const { return stage == HttpStage::Done; }
};

}  // namespace http
}  // namespace plat
