#pragma once
// The wizard's crash report. Installed at the very start of the program, it catches every
// signal that ends a process with a core dump for a failure (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ; one ignored at the start stays ignored; SIGQUIT,
// Ctrl-\, is a person's quit and no crash) on an
// alternate stack, writes a text report (signal,
// address, thread, backtrace, dump type) to "ParvexWizard.dmp" in the user's own folder without
// following a link planted at that name, tells the user on standard error where the report
// is, and ends the process by the signal's default action. The handler only makes
// async-signal-safe calls: every text it needs is prepared at installation.
//
// A desktop user sees no standard error, so the same message is also left as a notice
// ("ParvexWizard.crash" beside the report) and a reporter program, when one is installed, is
// started in a process of its own (`REPORTER --crash-report NOTICE`) to show it in a window:
// the crashing process cannot safely show one itself. A notice that no reporter has taken is
// shown at the next start (takeNotice).

#include <cstdint>
#include <string>

namespace wizard {

class CrashHandler {
 public:
  static constexpr const char* kProgramName = "ParvexWizard";
  static constexpr const char* kUserMessage =
      "Parvex Wizard has encountered a problem and will be terminated. If the problem re-occurs, "
      "please contact Halvorn for support.";

  static constexpr const char* kReporterOption = "--crash-report";

  // Takes `folder` as the instance folder's is taken (PrivateFolder::ownFolder: made 0700 when
  // missing; this account's own or root's, through a link of this account's own or root's; its
  // mode not judged; throws PrivateFolderError otherwise) and installs the
  // handlers; the report goes to <folder>/ParvexWizard.dmp. `reporter`: the program started
  // after a crash to show the notice in a window (empty: none). Installing again replaces the
  // path, the dump type and the reporter.
  static void install(const std::string& folder, int32_t minidumpType, const std::string& reporter = "");

  // Whether `signal` was ignored when the program started (nohup ignores SIGHUP, a shell
  // SIGINT and SIGQUIT for a background command): such a signal stays ignored. The first call
  // reads the dispositions, so install (which calls it) comes before any other handler.
  static bool ignoredAtStart(int signal);

  // The report's path chosen by the last install (empty before).
  static std::string reportPath();
  // The notice's path chosen by the last install (empty before).
  static std::string noticePath();

  // The text of the notice at `path` (what the user is to be told), which is removed so that
  // it is shown once; empty when there is none. A link at that name is not followed.
  static std::string takeNotice(const std::string& path);
};

}  // namespace wizard
