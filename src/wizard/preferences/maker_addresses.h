#pragma once

#include <string>

#include "preferences/application_profile.h"

namespace wizard {

// The maker's addresses the wizard uses: its public search server (and that server's host),
// the update server and the web site. They are settings of the application profile's section
// "Addresses" ("DefaultServer", "DefaultServerHost", "UpdateServer", "WebSite"); the defaults
// lie in the reserved ".example" domain, so nothing leaves the machine unless a user or an
// administrator names a real server.
struct MakerAddresses {
  std::wstring defaultServerUrl = L"http://www.parvex.example/cgi";
  std::wstring defaultServerHost = L"www.parvex.example";
  std::wstring updateServer = L"http://www.parvex.example";
  std::wstring webSite = L"http://www.parvex.example";

  // The defaults, replaced by each value the profile holds.
  static MakerAddresses load(const ApplicationProfile& profile);
};

}  // namespace wizard
