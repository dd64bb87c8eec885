// ParvexWizard [FILE]: installs the crash report first, then either hands the file to the
// wizard already running for this user and ends, or runs the wizard's wx application.

#include <cstdio>
#include <filesystem>
#include <memory>

#include "application_profile.h"
#include "crash_handler.h"
#include "pal/code_cvt.h"
#include "private_folder.h"
#include "single_instance.h"
#include "wizard_wx_app.h"


namespace {

// The command line's file made absolute, so that another instance finds it too.
bool commandLineFile(int argc, char** argv, std::wstring& file) {
  if (argc > 2) return false;
  if (argc < 2) return true;
  const std::string given = argv[1];
  if (given.empty() || given[0] == '-') return false;
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(given, failed);
  file = PAL::fromUtf8(failed ? given : absolute.lexically_normal().string());
  return true;
}

void installCrashReport() {
  try {
    const int32_t dumpType = wizard::ApplicationProfile().getInt(L"Settings", L"MinidumpType", 1);
    wizard::CrashHandler::install(wizard::PrivateFolder::crashFolder(), dumpType);
  } catch (const std::exception& error) {
    // The program runs without a crash report rather than not at all.
    std::fprintf(stderr, "ParvexWizard: no crash report: %s\n", error.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  installCrashReport();
  std::wstring file;
  if (!commandLineFile(argc, argv, file)) {
    std::fprintf(stderr, "usage: ParvexWizard [FILE]\n");
    return 2;
  }
  std::unique_ptr<wizard::SingleInstance> instance;
  try {
    instance = std::make_unique<wizard::SingleInstance>(wizard::PrivateFolder::instanceFolder());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ParvexWizard: %s\n", error.what());
    return 1;
  }
  if (!instance->isFirst()) {
    // A second start hands its file (or nothing) to the first instance and ends.
    if (instance->handOver(file)) return 0;
    std::fprintf(stderr, "ParvexWizard: another instance runs but does not answer\n");
    return 1;
  }
  wxApp::SetInstance(new wizard::WizardWxApp(std::move(instance), file));
  return wxEntry(argc, argv);
}
