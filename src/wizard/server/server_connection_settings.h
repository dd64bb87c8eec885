#pragma once

#include <cstdint>
#include <string>

namespace wizard {

// How one server request reaches the search server; filled by the preferences.
struct ServerConnectionSettings {
  std::wstring serverUrl;            // the server's address including the script folder
  std::wstring userName;             // USERNAME of a search
  std::wstring userEmail;            // USEREMAIL of a search
  int32_t httpTimeoutSeconds = 7200; // connect and send time-out, and the reply-page time-out
  int32_t listTimeoutSeconds = 60;   // whole time limit of the parameter lists
  int32_t httpMinorVersion = 1;      // requests speak "HTTP/1." and this number
  int32_t accessType = 1;            // 1 system settings, 2 direct, 3 the named proxy
  std::wstring proxyServer;          // proxy of access type 3
  std::wstring sessionId;            // login session id, empty when none
};

}  // namespace wizard
