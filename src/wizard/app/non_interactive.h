#pragma once
// Where no one can answer the wizard. A script that runs the wizard on a virtual display
// (`HALVORN_NONINTERACTIVE=1 xvfb-run ParvexWizard FILE`) says so with the environment variable
// HALVORN_NONINTERACTIVE (any value but empty or "0"): a display alone says nothing of whether
// a person sees it. There, every question the wizard would ask (a message box, a dialog that
// waits for its user, an error the job dialog would show until OK is pressed) is printed on
// standard error instead, and the wizard ends at once with status kExitStatus, so that the
// script learns what it would have had to answer instead of waiting for ever.

#include <string>

namespace wizard {

class NonInteractive {
 public:
  static constexpr const char* kVariable = "HALVORN_NONINTERACTIVE";
  // The status of a wizard that ended at a question no one could answer.
  static constexpr int kExitStatus = 3;

  // Whether someone can answer what the wizard shows (the variable is not set).
  static bool canAsk();

  // Prints `question` (what the wizard would ask, one line per line of it) with the remedy on
  // standard error and ends the process with kExitStatus, without closing anything: the
  // single-instance lock goes with the process, and the next start replaces its socket.
  [[noreturn]] static void endAt(const std::wstring& question);
};

}  // namespace wizard
