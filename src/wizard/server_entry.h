#pragma once

#include <cstdint>
#include <string>

namespace wizard {

// A search server the user entered: the access settings its GET requests use.
struct ServerEntry {
  std::wstring proxyServer;     // proxy of access mode 2
  int32_t accessMode = 1;       // 0 direct, 1 the system's settings, 2 the named proxy
  int32_t httpMode = 2;         // 0 HTTP 1.0, 1 HTTP 1.1, 2 the system default
  int32_t timeoutSeconds = 0;   // 0 or less: 60 seconds
  std::wstring url;             // the server's address including its script folder
};

}  // namespace wizard
