#pragma once
// The server side of one job, as the processing dialog drives it: the session's permission, the
// server's version, making the search request. WizardProcessingServer implements it over the
// application's preferences and login session; tests use fakes.

#include <memory>
#include <string>

#include "server/search_peak_list.h"
#include "server/server_message_target.h"
#include "server/server_request.h"

namespace wizard {

class ProcessingServer {
 public:
  virtual ~ProcessingServer() = default;

  // The session holds the search permission, or was reconnected; else false with `reason`.
  virtual bool ensureSearchPermission(std::wstring& reason) = 0;
  // The current server is at least version 2.1 (negative charge states).
  virtual bool acceptsNegativeIons() = 0;
  virtual std::wstring serverUrl() const = 0;
  // The search of `peaks` titled `title`, reporting to `target`.
  virtual std::shared_ptr<ServerRequest> makeSubmission(const std::wstring& title, const SearchPeakList& peaks,
                                                        std::shared_ptr<ServerMessageTarget> target) = 0;
};

}  // namespace wizard
