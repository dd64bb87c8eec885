#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application_log.h"

namespace halvorn {
class pv_datfile;
class pv_enzymefile;
class pv_masses;
class pv_modfile;
class pv_taxonomyfile;
}  // namespace halvorn

namespace wizard {

class ServerEntry;
class ServerSession;

// The server's parameter lists read through the parser library with the login session: the
// active amino-acid databases of the main configuration file, the enzymes, the modifications
// that are not hidden and the taxonomy choices. The library's objects fetch their files from
// the server; each is deleted as soon as its names are copied (the masses with the mod file),
// so that one file at a time is held.
class ServerParameterLists {
 public:
  explicit ServerParameterLists(std::shared_ptr<ApplicationLog> log);
  ~ServerParameterLists();
  ServerParameterLists(const ServerParameterLists&) = delete;
  ServerParameterLists& operator=(const ServerParameterLists&) = delete;

  // True when all four lists could be read; otherwise the lists are not to be used and the
  // error text holds the last error (each failing file also logs one error line). The entry's
  // time-out (60 s when 0 or less) bounds the whole retrieval.
  bool retrieve(const ServerEntry& entry, const ServerSession* session);
  // The same with the session id itself, for a worker thread: `limitSeconds` (0 or less: the
  // entry's time-out) bounds the whole retrieval (its five files, fetched and read, together),
  // and `stopRequested` (may be empty), asked at least once a second while a file is fetched
  // and every few lines while it is read, ends it early. The bounds of the plain-text lists
  // hold for each file: a reply of more than kMaxParameterListBytes or a file of more than
  // kMaxParameterListEntries entries (counted while it is read) fails at once. Error texts
  // and log lines hold neither the session id nor the password of the address.
  bool retrieve(const ServerEntry& entry, const std::wstring& sessionId, int32_t limitSeconds,
                const std::function<bool()>& stopRequested);
  // Deletes the library's objects and empties the databases, enzymes and taxonomies.
  void release();

  const std::vector<std::wstring>& databases() const { return databases_; }
  const std::vector<std::wstring>& taxonomies() const { return taxonomies_; }
  const std::vector<std::wstring>& enzymes() const { return enzymes_; }
  const std::vector<std::wstring>& modifications() const { return modifications_; }
  const std::wstring& errorText() const { return errorText_; }

 private:
  void reportFailure(const char* what, const std::string& base, const std::string& error);

  std::vector<std::wstring> databases_;
  std::vector<std::wstring> taxonomies_;
  std::vector<std::wstring> enzymes_;
  std::vector<std::wstring> modifications_;
  std::unique_ptr<halvorn::pv_datfile> datFile_;
  std::unique_ptr<halvorn::pv_enzymefile> enzymeFile_;
  std::unique_ptr<halvorn::pv_masses> masses_;
  std::unique_ptr<halvorn::pv_taxonomyfile> taxonomyFile_;
  std::unique_ptr<halvorn::pv_modfile> modFile_;
  std::wstring errorText_;
  std::wstring sessionId_;  // of the retrieval under way, masked whole in every text
  std::shared_ptr<ApplicationLog> log_;
};

}  // namespace wizard
