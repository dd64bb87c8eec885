#pragma once

#include <string>

#include "core/pv_connection_settings.h"
#include "core/pv_errs.h"

namespace halvorn {

// The library's HTTP client: fetches one URL with a GET request into a byte buffer, using
// the proxy, HTTP version, time-out and session id of the connection settings, and records
// every failure in the caller's error list (2305, 2306, 2308). On top of the plain fetch it
// makes the search server's configuration requests to its parameter script
// "get_params.pl?Show=<kind>[&sessionID=<id>]".
//
// Nothing is sent while the error list already holds an error. The scheme is recognised
// without regard to letter case, and https servers must present a certificate that the
// system trusts for the host name. Error texts never hold a password or a whole session id.
// Each fetch runs on the caller's thread; one client serves one caller.
class pv_http_client {
 public:
  // The parts of a URL as the client reads it: scheme://[user[:password]@]host[:port]/object
  struct url_parts {
    std::string scheme;  // the text before "://" in lower case ("http", "https", ...)
    bool secure = false;
    std::string userName;
    std::string password;
    std::string host;
    int port = 0;
    std::string object;  // everything after the first "/" behind "://"
  };

  // Keeps `errs` (must not be null) and a copy of `settings` (the defaults when null).
  pv_http_client(pv_errs* errs, const pv_connection_settings* settings);

  // Fetches `url` into the result; true when the whole body was read with status 200.
  bool getURL(const char* url);

  // Configuration requests; each takes the server's address (the folder of its scripts).
  bool getParvexDat(const char* base);
  bool getEnzymes(const char* base);
  bool getFragmentationRules(const char* base);
  bool getMasses(const char* base);
  bool getModFile(const char* base, bool substitutions);
  bool getUnimodXml(const char* base);  // fetched packed, unpacked into the result
  bool getTaxonomy(const char* base);
  bool getQuantitationXml(const char* base);

  // The body of the last fetch (any bytes); emptied when a fetch starts.
  const std::string& getResult() const;

  // "<why the last step failed>, with URL:<url without secrets>, calling:<function>"
  std::string getErrorText(const std::string& url, const std::string& function) const;

  // Splits `url`; false when it has no "://", no "/" behind it, or no valid host name.
  // The default port is 443 for https and 80 otherwise.
  static bool parseUrl(const std::string& url, url_parts& parts);

  // Largest reply accepted, in bytes (the settings ask for less unless a caller raised them).
  static constexpr std::size_t kMaxReplyBytes = pv_connection_settings::kLargestMaxReplyBytes;

 private:
  bool configRequest(const char* base, const char* kind);

  pv_errs* errs_;
  pv_connection_settings settings_;
  std::string result_;
  std::string lastFailure_;
};

}  // namespace halvorn
