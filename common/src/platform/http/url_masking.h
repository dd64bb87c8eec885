#pragma once

#include <string>

namespace plat {
namespace http {

// Shortens a secret for texts that people or log files see: its first four characters
// followed by "..." when it is longer than eight characters, otherwise "..." alone.
std::string maskSecret(const std::string& secret);

// A copy of `url` fit for error texts and logs: a password given before the host becomes
// "***", the value of a query parameter named sessionID is shortened by maskSecret, and the
// values of password parameters (password, pass, passwd, pwd) become "***". Parameter names
// are compared without regard to letter case; everything else is kept.
std::string maskUrlSecrets(const std::string& url);

}  // namespace http
}  // namespace plat
