/*
 * Builds the address set by starting from the struct's defaults and looking each one up in the
 * profile.
 */
#include "preferences/maker_addresses.h"

namespace wizard {

MakerAddresses MakerAddresses::load(const ApplicationProfile& profile) {
  static const wchar_t kSection[] = L"Addresses";
  MakerAddresses addresses;
  // The current member doubles as the fallback, so a missing value leaves its default in place.
  addresses.defaultServerUrl = profile.getString(kSection, L"DefaultServer", addresses.defaultServerUrl);
  addresses.defaultServerHost = profile.getString(kSection, L"DefaultServerHost", addresses.defaultServerHost);
  addresses.updateServer = profile.getString(kSection, L"UpdateServer", addresses.updateServer);
  addresses.webSite = profile.getString(kSection, L"WebSite", addresses.webSite);
  return addresses;
}

}  // namespace wizard
