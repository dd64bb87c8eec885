#pragma once

#include <memory>

#include "platform/com/waitable_event.h"
#include "server/request_result.h"
#include "server/server_request.h"

namespace wizard {

// What the worker thread of a server request hands back. The starter and the worker share it
// (and through it the request with its records), so the starter may go away before the worker
// signals. The worker writes it only before it sets the event; the starter reads it after.
struct RequestThreadBlock {
  static constexpr std::size_t kResultTextSize = 4096;  // wide characters, the zero included

  explicit RequestThreadBlock(std::shared_ptr<ServerRequest> serverRequest) : request(std::move(serverRequest)) {}

  com::WaitableEvent done{false, false};  // auto-reset, not set
  std::shared_ptr<ServerRequest> request;
  RequestResult result = kRequestOk;
  wchar_t resultText[kResultTextSize] = {};
};

// Runs the block's request, stores its result and at most 4095 characters of its result
// text, then sets the event. Returns 0. A request that throws ends with kRequestUnexpected,
// its text sent as an error and the failed state posted to its target.
int runServerRequestThread(std::shared_ptr<RequestThreadBlock> block);

// Starts runServerRequestThread on a new detached thread that shares the block.
void startServerRequestThread(std::shared_ptr<RequestThreadBlock> block);

}  // namespace wizard
