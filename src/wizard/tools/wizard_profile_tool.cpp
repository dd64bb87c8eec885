// wizardprofile: sets values of the wizard's application profile in the registry named by
// HALVORN_REGISTRY_DIR, so scripts prepare a private profile without writing registry files:
//   wizardprofile server URL                 the only search server, and the current one
//   wizardprofile set SECTION NAME VALUE     a string value ("" names the profile's root)
//   wizardprofile setint SECTION NAME VALUE  an integer value (a double word)
// A profile that cannot be read or written (a damaged registry file, which is left as it is)
// gives exit status 1 and the registry's message on standard error.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "app/standard_descriptors.h"
#include "preferences/application_profile.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "platform/com/com_error.h"
#include "platform/com/runtime.h"
#include "preferences/wizard_preferences.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: wizardprofile server URL | wizardprofile set SECTION NAME VALUE | "
               "wizardprofile setint SECTION NAME VALUE\n");
  return 2;
}

// Tells why the profile could not be read or written (the registry's own message: which file,
// which line) and gives the exit status 1.
int fail(const std::wstring& problem) {
  std::fprintf(stderr, "wizardprofile: %s\n",
               problem.empty() ? "the value could not be written" : PAL::wideToUtf8Lenient(problem).c_str());
  return 1;
}

// The defaults come from the engine, as the program's own start takes them: COM must be
// running for the engine to be created, or the profile would keep the no-engine fallbacks.
int setServer(const std::wstring& url) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::fprintf(stderr, "wizardprofile: COM could not be initialised\n");
    return 1;
  }
  int status = 0;
  try {
    wizard::WizardPreferences preferences;
    preferences.setDefaults(wizard::kGroupAll);
    // A profile that cannot be read is not written over with defaults.
    if (preferences.load() == 0) {
      status = fail(preferences.profileProblem());
    } else {
      preferences.serverUrls.assign(1, url);
      preferences.currentServerIndex = 0;
      if (preferences.save() == 0) status = fail(preferences.profileProblem());
    }
  } catch (const _com_error& error) {
    std::fprintf(stderr, "wizardprofile: the engine's defaults could not be read (0x%08X)\n",
                 static_cast<unsigned>(error.Error()));
    status = 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wizardprofile: %s\n", error.what());
    status = 1;
  }
  CoUninitialize();
  return status;
}

int setString(const std::wstring& section, const std::wstring& name, const std::wstring& value) {
  const wizard::ApplicationProfile profile;
  return profile.writeString(section, name, value) ? 0 : fail(profile.problem());
}

int setInt(const std::wstring& section, const std::wstring& name, const std::string& text) {
  int32_t value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return usage();
  const wizard::ApplicationProfile profile;
  return profile.writeInt(section, name, value) ? 0 : fail(profile.problem());
}

}  // namespace

int main(int argc, char** argv) {
  wizard::openClosedStandardDescriptors();
  const std::string command = argc > 1 ? argv[1] : "";
  // Arguments are taken as the shell gives them, UTF-8 or not (a path in the preferences may
  // name a file whose name is no UTF-8): their bytes are kept.
  const auto text = [argv](int index) { return PAL::fileNameToWide(argv[index]); };
  if (command == "server" && argc == 3) return setServer(text(2));
  if (command == "set" && argc == 5) return setString(text(2), text(3), text(4));
  if (command == "setint" && argc == 5) return setInt(text(2), text(3), argv[4]);
  return usage();
}
