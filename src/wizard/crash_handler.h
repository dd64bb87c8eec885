#pragma once
// The wizard's crash report. Installed at the very start of the program, it catches SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate stack, writes a text report (signal,
// address, thread, backtrace, dump type) to "ParvexWizard.dmp" in a private folder without
// following a link planted at that name, tells the user on standard error where the report
// is, and ends the process by the signal's default action. The handler only makes
// async-signal-safe calls: every text it needs is prepared at installation.

#include <cstdint>
#include <string>

namespace wizard {

class CrashHandler {
 public:
  static constexpr const char* kProgramName = "ParvexWizard";
  static constexpr const char* kUserMessage =
      "Parvex Wizard has encountered a problem and will be terminated. If the problem re-occurs, "
      "please contact Halvorn for support.";

  // Prepares `folder` (PrivateFolder::prepare; throws PrivateFolderError) and installs the
  // handlers; the report goes to <folder>/ParvexWizard.dmp. Installing again replaces the
  // path and the dump type.
  static void install(const std::string& folder, int32_t minidumpType);

  // The report's path chosen by the last install (empty before).
  static std::string reportPath();
};

}  // namespace wizard
