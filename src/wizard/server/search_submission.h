#pragma once

#include <memory>
#include <string>

#include "server/search_parameters.h"
#include "server/server_request.h"

namespace wizard {

// One search: posts the query as a multipart form to the server's search script, reads the
// progress page and keeps the result page's address. Runs once, on a worker thread.
class SearchSubmission : public ServerRequest {
 public:
  SearchSubmission(std::shared_ptr<const ServerConnectionSettings> settings,
                   std::shared_ptr<ServerMessageTarget> target, std::shared_ptr<const SearchParameters> parameters);

  RequestResult run() override;
  RequestResult buildBody() override;

  // The body built by buildBody, in the ANSI code page.
  const std::string& body() const { return body_; }

  // The search script's address behind the server's path: "/nph-parvex.exe?1", an encoded
  // line feed and, with a session id, "+--sessionID+" and the percent-encoded id.
  static std::string searchObject(const std::string& serverPath, const std::wstring& sessionId);

  static constexpr const char* kBoundary = "ParvexSearchFromParvexWizard";

 private:
  RequestResult submit();
  RequestResult send(const plat::http::HttpRequest& request);

  std::shared_ptr<const SearchParameters> parameters_;
  std::wstring address_;  // the result page's address, empty until a search succeeded
};

}  // namespace wizard
