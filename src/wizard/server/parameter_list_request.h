#pragma once

#include <string>
#include <vector>

#include "server/server_request.h"

namespace wizard {

// Fetches the server's parameter script as plain text ("get_params.pl", agent "Wizard") and
// reads its bracketed sections: databases, modifications, enzymes, taxonomies and database
// types. Runs on the request worker thread; the starter reads the lists after completion.
class ParameterListRequest : public ServerRequest {
 public:
  using ServerRequest::ServerRequest;

  RequestResult run() override;

  const std::vector<std::wstring>& databases() const { return databases_; }
  const std::vector<std::wstring>& modifications() const { return modifications_; }
  const std::vector<std::wstring>& enzymes() const { return enzymes_; }
  const std::vector<std::wstring>& taxonomies() const { return taxonomies_; }
  const std::vector<std::wstring>& databaseTypes() const { return databaseTypes_; }

  // The script's URL: the server URL, "/get_params.pl" and a line feed, canonicalised (which
  // drops the white space at the end).
  std::wstring scriptUrl() const;

 private:
  enum class Section { None, Databases, Modifications, Enzymes, Taxonomies, DatabaseTypes, Ignored };

  // Applies one line (its carriage return removed); returns true for a counted header.
  bool readLine(const std::wstring& line);

  Section section_ = Section::None;
  std::vector<std::wstring> databases_;
  std::vector<std::wstring> modifications_;
  std::vector<std::wstring> enzymes_;
  std::vector<std::wstring> taxonomies_;
  std::vector<std::wstring> databaseTypes_;
};

}  // namespace wizard
