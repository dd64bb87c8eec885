// ParvexWizard [FILE]: installs the crash report first, then either hands the file to the
// wizard already running for this user and ends, or runs the wizard's wx application.
// `ParvexWizard --crash-report NOTICE` is the crash report's own window: started by a crashing
// wizard, it shows the notice left beside the report and ends.

#include <unistd.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "preferences/application_profile.h"
#include "app/command_line_file.h"
#include "app/crash_handler.h"
#include "app/non_interactive.h"
#include "pal/shown_name.h"
#include "pal/utf8_lenient.h"
#include "app/private_folder.h"
#include "app/single_instance.h"
#include "app/standard_descriptors.h"
#include "wizard_wx_app.h"


namespace {

std::string programPath() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

void installCrashReport() {
  try {
    const int32_t dumpType = wizard::ApplicationProfile().getInt(L"Settings", L"MinidumpType", 1);
    wizard::CrashHandler::install(wizard::PrivateFolder::crashFolder(), dumpType, programPath());
  } catch (const std::exception& error) {
    // The program runs without a crash report rather than not at all.
    std::fprintf(stderr, "ParvexWizard: no crash report: %s\n", error.what());
  }
}

// The arguments are the program's own business, taken whatever their bytes: the toolkit is
// given the program's name alone, for it stops its start with a message box over an argument
// that is no text of the locale (a file name in Latin-1, say).
int& programNameOnly(int& argc) {
  argc = argc > 0 ? 1 : 0;
  return argc;
}

// Starts the toolkit for `app` (which it owns from now on); false when it cannot open the
// display. Until then the toolkit's own messages go to standard error: its message box would
// need the display it could not open (GTK ends the program with SIGTRAP when asked for one).
bool startToolkit(wxApp* app, int& argc, char** argv) {
  wxApp::SetInstance(app);
  // Started, the toolkit deletes this target itself and makes its own for the next message.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  const bool started = wxEntryStart(programNameOnly(argc), argv);
  if (!started) delete wxLog::SetActiveTarget(nullptr);
  return started;
}

// What a start without a display is told on standard error, with the remedy.
void tellNoDisplay() {
  const char* display = std::getenv("DISPLAY");
  const std::string which = display != nullptr && display[0] != '\0' ? std::string(" '") + display + "'"
                                                                     : std::string(" (DISPLAY is not set)");
  std::fprintf(stderr,
               "ParvexWizard: cannot open the display%s: start the wizard in a desktop session or over \"ssh -X\"; "
               "a script with no one to answer runs it on a virtual display as \"%s=1 xvfb-run ParvexWizard FILE\" "
               "(a question the wizard would ask is then printed, status %d)\n",
               which.c_str(), wizard::NonInteractive::kVariable, wizard::NonInteractive::kExitStatus);
}

// Runs the wizard's application as wxEntry does, once the toolkit has the display; the exit
// status: 1 when the start is refused or ends before the wizard runs (its reason shown), or
// when there is no display.
int runWizard(wxApp* app, int& argc, char** argv) {
  if (!startToolkit(app, argc, argv)) {
    tellNoDisplay();
    return 1;
  }
  int status = 1;
  try {
    if (wxTheApp->CallOnInit()) {
      struct CallOnExit {
        ~CallOnExit() { wxTheApp->OnExit(); }
      } onExit;
      status = wxTheApp->OnRun();
    }
  } catch (...) {
    wxTheApp->OnUnhandledException();
    status = 255;
  }
  wxEntryCleanup();
  return status;
}

// Shows `text` in an error box titled `title` of its own, before any wizard runs; false without
// a display.
bool showErrorBox(int argc, char** argv, const char* title, const std::string& text) {
  if (!startToolkit(new wxApp, argc, argv)) return false;
  // A name in it (a crash report's path) with its odd bytes as "\xHH", as every name is shown.
  wxMessageDialog box(nullptr, wxString(PAL::shownBytes(PAL::fileNameToWide(text))), title, wxOK | wxICON_ERROR);
  box.ShowModal();
  wxEntryCleanup();
  return true;
}

// Shows the crash notice at `notice` in a window of its own, once; without a display, on
// standard error.
// Where no one can answer (HALVORN_NONINTERACTIVE), it is printed and the reporter ends at once:
// a box would wait for good, holding the standard output and error that the crashed wizard's
// script reads.
int showCrashNotice(int argc, char** argv, const std::string& notice) {
  const std::string text = wizard::CrashHandler::takeNotice(notice);
  if (text.empty()) return 0;
  const bool canAsk = wizard::NonInteractive::canAsk();
  if (canAsk && showErrorBox(argc, argv, wizard::CrashHandler::kProgramName, text)) return 0;
  std::fprintf(stderr, "%s: %s\n", wizard::CrashHandler::kProgramName,
               wizard::standardErrorText(PAL::fileNameToWide(text)).c_str());
  // Without a display the notice could not be shown as asked; where no one can answer, printing
  // it is all there is to do.
  return canAsk ? 1 : 0;
}

// Whether a wizard of this user already runs on this computer (its instance lock is held): a
// start that is refused then is a second start, told on its standard error alone. Its box would
// wait for an answer, also where a script started it, while the running wizard goes on.
bool anotherWizardRuns() {
  try {
    const wizard::SingleInstance probe(wizard::PrivateFolder::instanceFolder());
    return !probe.isFirst();
  } catch (const std::exception&) {
    return false;
  }
}

// A start refused for `reason`: told on standard error, and in a box where no wizard runs (a
// double-click has no standard error to read) and someone can answer it.
int refuseStart(int argc, char** argv, const std::string& reason) {
  std::fprintf(stderr, "ParvexWizard: %s\n", reason.c_str());
  if (!anotherWizardRuns() && wizard::NonInteractive::canAsk())
    showErrorBox(argc, argv, "Parvex Wizard", "Parvex Wizard cannot start: " + reason);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // What the start left ignored (nohup's SIGHUP, say) is read before any handler is set.
  (void)wizard::CrashHandler::ignoredAtStart(SIGHUP);
  wizard::openClosedStandardDescriptors();
  if (argc == 3 && std::string(argv[1]) == wizard::CrashHandler::kReporterOption) {
    return showCrashNotice(argc, argv, argv[2]);
  }
  installCrashReport();
  std::wstring file;
  std::string refusal;
  if (!wizard::commandLineFile(argc, argv, file, &refusal)) {
    if (!refusal.empty()) return refuseStart(argc, argv, refusal);
    std::fprintf(stderr, "usage: ParvexWizard [--] [FILE]\n");
    return 2;
  }
  // Where no one can answer (a script), the wizard searches its own file and ends with that
  // file's status: it neither hands the file to a wizard already running (whose outcome it could
  // not tell) nor takes files from later starts (a person's start at the desktop would have its
  // result opened on a display nobody sees).
  if (!wizard::NonInteractive::canAsk())
    return runWizard(new wizard::WizardWxApp(nullptr, file), argc, argv);
  // A second start hands its file (or nothing) to the first instance and ends; it waits for a
  // first instance that is still starting. It ends with success only when its file was taken.
  std::unique_ptr<wizard::SingleInstance> instance;
  using HandOver = wizard::SingleInstance::HandOver;
  HandOver outcome = HandOver::kNoAnswer;
  try {
    instance = wizard::SingleInstance::startOrHandOver(wizard::PrivateFolder::instanceFolder(), file, outcome);
  } catch (const std::exception& error) {
    // A start that cannot run is told where it was started from: a double-click has no
    // standard error to read. A name in the message is shown with its controls escaped.
    return refuseStart(argc, argv, wizard::standardErrorText(PAL::fileNameToWide(error.what())));
  }
  if (!instance) {
    if (outcome == HandOver::kTaken) return 0;
    const std::string named = file.empty() ? std::string() : " '" + wizard::standardErrorText(file) + "'";
    if (outcome == HandOver::kRefused) {
      std::fprintf(stderr, "ParvexWizard: the running wizard did not take the file%s: too many files wait\n",
                   named.c_str());
    } else if (file.empty()) {
      std::fprintf(stderr, "ParvexWizard: another instance runs but does not answer\n");
    } else {
      std::fprintf(stderr, "ParvexWizard: another instance runs but does not answer: the file%s was not handed over\n",
                   named.c_str());
    }
    return 1;
  }
  return runWizard(new wizard::WizardWxApp(std::move(instance), file), argc, argv);
}
