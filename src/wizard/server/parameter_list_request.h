#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "server/server_request.h"

namespace wizard {

// The most entries one parameter list of a server may have: real lists hold a few hundred, so
// a longer one is no parameter list and is refused before it can fill the memory.
constexpr std::size_t kMaxParameterListEntries = 100000;
// The largest reply of the parameter script, and of each file read through a login session
// (ServerParameterLists), in bytes: real ones hold some kilobytes, so a larger one is refused
// as soon as it passes the bound, before it can cost memory or time.
constexpr std::size_t kMaxParameterListBytes = 4u * 1024u * 1024u;

// Fetches the server's parameter script as plain text ("get_params.pl", agent "Wizard") and
// reads its bracketed sections: databases, modifications, enzymes, taxonomies and database
// types. Runs on the request worker thread; the starter reads the lists after completion.
//
// The settings' list time-out bounds the connect, every wait for data and the whole transfer.
// Only a whole reply with status 200 counts: another status gives WIZ_E_OPEN_REQUEST, a reply
// that broke off (cut short, silent, stopped), a reply of more than kMaxParameterListBytes or a
// list of more than kMaxParameterListEntries gives WIZ_E_WRONG_PARAMETERS, and the transfer
// stops as soon as it passes either bound.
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
  // Appends `line` unless `list` holds kMaxParameterListEntries already (then notes it and returns false).
  bool append(std::vector<std::wstring>& list, const std::wstring& line);

  Section section_ = Section::None;
  bool tooManyEntries_ = false;
  std::vector<std::wstring> databases_;
  std::vector<std::wstring> modifications_;
  std::vector<std::wstring> enzymes_;
  std::vector<std::wstring> taxonomies_;
  std::vector<std::wstring> databaseTypes_;
};

}  // namespace wizard
