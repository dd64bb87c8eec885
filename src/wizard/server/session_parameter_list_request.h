#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/application_log.h"
#include "server/server_entry.h"
#include "server/server_request.h"

namespace wizard {

// The server's parameter lists read through the parser library with a login session
// (ServerParameterLists), as a request that runs on the request worker thread, so the windows
// stay responsive and Cancel ends it. It works on its own copy of the entry and of the session
// id; the entry's time-out (the list time-out) bounds the whole retrieval. Returns kRequestOk
// with the four lists, or E_FAIL with the error text; progress goes to the target as for the
// plain-text lists (state 2 or 5 at 100 percent).
class SessionParameterListRequest : public ServerRequest {
 public:
  SessionParameterListRequest(std::shared_ptr<const ServerConnectionSettings> settings,
                              std::shared_ptr<ServerMessageTarget> target, const ServerEntry& entry,
                              std::wstring sessionId, std::shared_ptr<ApplicationLog> log);

  RequestResult run() override;

  const std::vector<std::wstring>& databases() const { return databases_; }
  const std::vector<std::wstring>& enzymes() const { return enzymes_; }
  const std::vector<std::wstring>& taxonomies() const { return taxonomies_; }
  const std::vector<std::wstring>& modifications() const { return modifications_; }
  const std::wstring& errorText() const { return errorText_; }

 private:
  std::shared_ptr<ServerEntry> entry_;
  std::wstring sessionId_;
  std::shared_ptr<ApplicationLog> log_;
  std::vector<std::wstring> databases_;
  std::vector<std::wstring> enzymes_;
  std::vector<std::wstring> taxonomies_;
  std::vector<std::wstring> modifications_;
  std::wstring errorText_;
};

}  // namespace wizard
