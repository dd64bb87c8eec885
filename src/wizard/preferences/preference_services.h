#pragma once

#include <memory>
#include <string>

namespace wizard {

class ServerMessageTarget;
class ServerSession;
class UpdateChecker;

// What the preference pages reach beyond the preferences, none of it owned: the application's
// login session and the window its server requests report to (server page), the update
// checker and the maker's web site (About page). Without a session the server page logs in
// with one of its own; without a target its requests report to no window; without an update
// checker "Update Wizard" does nothing; without a web site the link goes to the maker's web
// site of the profile's addresses.
struct PreferenceServices {
  ServerSession* session = nullptr;
  std::shared_ptr<ServerMessageTarget> serverTarget;
  UpdateChecker* updateChecker = nullptr;
  std::wstring webSite;
};

}  // namespace wizard
