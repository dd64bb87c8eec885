// wizardprofile: sets values of the wizard's application profile in the registry named by
// HALVORN_REGISTRY_DIR, so scripts prepare a private profile without writing registry files:
//   wizardprofile server URL                 the only search server, and the current one
//   wizardprofile set SECTION NAME VALUE     a string value ("" names the profile's root)

#include <cstdio>
#include <string>

#include "application_profile.h"
#include "pal/code_cvt.h"
#include "wizard_preferences.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: wizardprofile server URL | wizardprofile set SECTION NAME VALUE\n");
  return 2;
}

int setServer(const std::wstring& url) {
  wizard::WizardPreferences preferences;
  preferences.setDefaults(wizard::kGroupAll);
  preferences.load();
  preferences.serverUrls.assign(1, url);
  preferences.currentServerIndex = 0;
  preferences.save();
  return 0;
}

int setString(const std::wstring& section, const std::wstring& name, const std::wstring& value) {
  if (wizard::ApplicationProfile().writeString(section, name, value)) return 0;
  std::fprintf(stderr, "wizardprofile: the value could not be written\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "server" && argc == 3) return setServer(PAL::fromUtf8(argv[2]));
  if (command == "set" && argc == 5)
    return setString(PAL::fromUtf8(argv[2]), PAL::fromUtf8(argv[3]), PAL::fromUtf8(argv[4]));
  return usage();
}
