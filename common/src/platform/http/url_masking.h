#pragma once

#include <cstddef>
#include <string>

namespace plat {
namespace http {

// Where the parts of "scheme://user:password@host:port/object" lie, as requests read them:
// the authority runs from behind "://" to the first "/" (or the end of the URL); when it holds
// an "@", the user part runs up to its last "@", the user name up to the user part's first ":"
// and the password behind that ":". So "?", "#", "@" and ":" can stand in a password, "/"
// only percent-encoded. Positions are indexes into the URL.
struct UrlAuthority {
  bool found = false;            // the URL has "://"
  std::size_t begin = 0;         // first character behind "://"
  std::size_t end = 0;           // the "/" that ends the authority, or the URL's length
  bool hasUserInfo = false;      // an "@" in the authority
  std::size_t userEnd = 0;       // end of the user name
  bool hasPassword = false;      // a ":" in the user part
  std::size_t passwordBegin = 0;
  std::size_t passwordEnd = 0;   // the last "@" of the authority
  std::size_t hostBegin = 0;     // behind that "@", or `begin`
};
UrlAuthority splitAuthority(const std::string& url);

// Shortens a secret for texts that people or log files see: its first four characters
// followed by "..." when it is longer than eight characters, otherwise "..." alone.
// Characters are those of UTF-8: the cut never splits a multi-byte character.
std::string maskSecret(const std::string& secret);

// A copy of `url` fit for error texts and logs: a password given before the host (found by
// splitAuthority, as the request finds it) becomes "***", the value of a query parameter named sessionID or
// connectionID is shortened by maskSecret, and the
// values of password parameters (password, pass, passwd, pwd) become "***". Parameter names
// are compared without regard to letter case; everything else is kept.
std::string maskUrlSecrets(const std::string& url);

}  // namespace http
}  // namespace plat
