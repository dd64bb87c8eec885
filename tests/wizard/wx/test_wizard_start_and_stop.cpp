// The ParvexWizard program under Xvfb, driven as a person drives it (keys through XTEST, real
// signals to the real processes): SIGTERM, SIGHUP and SIGINT close it whatever stack of its dialogs is open; a
// second start that gave up waiting for a stopped wizard never has its file searched once the
// wizard runs again; a start while the wizard shows the crash notice of a former run is taken
// at once and its file searched once the notice is answered.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/crash_handler.h"
#include "wizard_run.h"
#include "xvfb_display.h"
#ifdef HALVORN_HAVE_X11
#include "keyboard_wizard_test.h"
#endif

namespace {

using namespace wiztest;

// As the account `nobody`, makes the folder `path` (0700) first, as another account on the same
// computer may; false when it could not. The folders on the way are opened to it for that.
bool plantedByAnotherAccount(const std::string& path) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(::mkdir(path.c_str(), 0700) == 0 ? 0 : 3);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}


#ifdef HALVORN_HAVE_X11
// The wizard with a keyboard on its display.
class WizardKeysTest : public WizardWithKeyboard {};

// Leaves the crash notice of a former run for the next start of `run`, naming `report` as its
// crash report when one is given; false when it could not.
bool leaveCrashNotice(const WizardRun& run, const std::string& report = std::string()) {
  const std::string folder = run.folder() + "/cache/halvorn";
  if (::mkdir(folder.c_str(), 0700) != 0) return false;
  std::ofstream notice(folder + "/" + wizard::CrashHandler::kProgramName + ".crash");
  notice << wizard::CrashHandler::kUserMessage;
  if (!report.empty()) notice << " A crash dump file has been saved in '" << report << "'";
  notice << "\n";
  return true;
}

// The crash notice's window (owned by the main window, or by none before there is one); 0 when
// none shows.
Window crashNoticeWindow(testsupport::XKeyboard& keys) {
  const Window owned = keys.find(wizard::CrashHandler::kProgramName, true);
  return owned != 0 ? owned : keys.find(wizard::CrashHandler::kProgramName, false);
}

class DialogStackTest;

// A stack of the wizard's dialogs and how a person opens it: `open` prepares the run, starts the
// wizard and opens the stack with keys and clicks; it names the step whose window did not show,
// or is empty once every window of the stack shows.
struct DialogStack {
  const char* name;
  std::string (DialogStackTest::*open)();
};

void PrintTo(const DialogStack& stack, std::ostream* out) { *out << stack.name; }

// The signals that end the wizard as File > Exit does: a kill, a closed terminal or a logout,
// Ctrl+C.
struct EndingSignal {
  const char* name;
  int number;
};

void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << ending.name; }

// SIGTERM, SIGHUP and SIGINT close the wizard under each stack of its dialogs (each modal loop
// it runs). SIGTERM used to close every window and go on for good, its user-interface thread in
// the sheet's loop, with a dialog of the wizard's own over the sheet (the update dialog, the text
// entry of Add URL); SIGHUP and SIGINT ended it unclosed, its hand-over socket left behind.
class DialogStackTest : public WizardWithKeyboard,
                        public ::testing::WithParamInterface<std::tuple<DialogStack, EndingSignal>> {
 public:
  static constexpr char kSheet[] = "Parvex Wizard - Preferences";
  static constexpr char kBox[] = "Parvex Wizard";  // every box's title, and the result address's

  // Options > Preferences (Alt+O, P): the sheet on its first page.
  std::string sheet() {
    start({});
    sheet_ = pressUntilShown(mainWindow(), XK_Alt_L, XK_o, XK_p, kSheet);
    return sheet_ != 0 ? "" : "Alt+O, P showed no sheet";
  }

  // Help > About (Alt+H, A) opens the sheet on its About page; there "Update Wizard" (Alt+U)
  // opens the update dialog over it.
  std::string updateDialog() {
    // Nothing listens on port 9: a check for updates fails at once with a box.
    if (!profile({"set", "Addresses", "UpdateServer", "http://127.0.0.1:9"})) return "the update server could not be set";
    start({});
    sheet_ = pressUntilShown(mainWindow(), XK_Alt_L, XK_h, XK_a, kSheet);
    if (sheet_ == 0) return "Alt+H, A showed no sheet";
    update_ = pressUntilShown(sheet_, XK_Alt_L, XK_u, 0, "Parvex Wizard ");
    return update_ != 0 ? "" : "Alt+U showed no update dialog";
  }

  // ... and "Check for updates now" (Enter) a box over that.
  std::string boxOverTheUpdateDialog() {
    const std::string missing = updateDialog();
    if (!missing.empty()) return missing;
    return pressUntilShown(update_, 0, XK_Return, 0, kBox) != 0 ? "" : "Enter showed no box";
  }

  // Preferences > Parvex Server > Add URL: the server's page is chosen in the sheet's list of
  // pages (a click on its first row gives the list the keyboard, "Pa" finds the page), then
  // Alt+A, again until the entry dialog shows (the page follows the list once the keys are
  // taken).
  std::string textEntry() {
    const std::string missing = sheet();
    if (!missing.empty()) return missing;
    // The list stands in the sheet's border of 8 pixels, its first row at its top.
    if (!keyboard_->clickIn(sheet_, 8 + 4, 8 + 4)) return "the sheet went";
    keyboard_->focus(sheet_);
    keyboard_->typeWith(XK_P, XK_Shift_L);
    keyboard_->typeWith(XK_a, 0);
    entry_ = pressUntilShown(sheet_, XK_Alt_L, XK_a, 0, "New Parvex Server");
    return entry_ != 0 ? "" : "\"Pa\", Alt+A showed no text entry";
  }

  // ... where Enter with the text it offers ("http://", no server) shows the box that says so
  // over the sheet (the entry comes back once the box is answered).
  std::string boxAfterTheTextEntry() {
    const std::string missing = textEntry();
    if (!missing.empty()) return missing;
    return pressUntilShown(entry_, 0, XK_Return, 0, kBox) != 0 ? "" : "Enter showed no box";
  }

  // The start-up, which reaches no server, shows the sheet with the Parvex Server page alone;
  // there Add URL (Alt+A) opens the text entry over it.
  std::string textEntryAtTheStart() {
    // Nothing listens on port 9.
    if (!profile({"server", "http://127.0.0.1:9/cgi"})) return "the server could not be set";
    start({});
    if (!shows(kSheet)) return "the start-up showed no sheet";
    sheet_ = keyboard_->find(kSheet, true);
    entry_ = pressUntilShown(sheet_, XK_Alt_L, XK_a, 0, "New Parvex Server");
    return entry_ != 0 ? "" : "Alt+A showed no text entry";
  }

  // File > Open (Ctrl+N): GTK's chooser.
  std::string fileOpen() {
    start({});
    return pressUntilShown(mainWindow(), XK_Control_L, XK_n, 0, "Open") != 0 ? "" : "Ctrl+N showed no File Open";
  }

  // The start-up's login to a secured server that refuses the stored password: the login
  // dialog.
  std::string login() {
    if (!profile({"server", peer_.baseUrl() + "/sec_badpw/cgi"}) ||
        !profile({"set", "Preferences\\ParvexServer", "SecUsername", "alice"}))
      return "the secured server could not be set";
    start({});
    return shows("Parvex Server Login - 127.0.0.1:" + std::to_string(peer_.port())) ? "" : "no login dialog showed";
  }

  // The start-up's wait for a server whose parameter script sends its headers and then nothing:
  // the window of the wait.
  std::string waitDialog() {
    if (!profile({"server", peer_.baseUrl() + "/open_psilent/cgi"})) return "the silent server could not be set";
    start({});
    return shows("Connecting to Parvex Server") ? "" : "no wait dialog showed";
  }

  // A search whose server sends the page's title and then nothing: the job's dialog.
  std::string job() {
    if (!profile({"server", peer_.baseUrl() + "/open/silent"})) return "the silent server could not be set";
    start({peakList()});
    return shows("peaks.txt") ? "" : "no job dialog showed";
  }

  // A search whose result page no browser opens: the dialog with the page's address.
  std::string resultAddress() {
    if (!profile({"set", "Settings", "OpenCommand", run_->folder() + "/no-browser"})) return "the browser could not be set";
    start({peakList()});
    const WizardRun& run = *run_;
    const bool failed = waitFor([&run] { return readFile(run.errors()).find("could not be opened in the browser") != std::string::npos; },
                                std::chrono::seconds(120));
    return failed && shows(kBox) ? "" : "no result address dialog showed";
  }

  // The crash notice of a former run, shown at the start.
  std::string crashNotice() {
    if (!leaveCrashNotice(*run_)) return "no crash notice could be left";
    start({});
    return waitFor([&] { return crashNoticeWindow(*keyboard_) != 0; }, std::chrono::seconds(120)) ? ""
                                                                                                    : "no crash notice showed";
  }

 protected:
  // The profile tool with `arguments`; whether it succeeded.
  bool profile(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kBin + "/wizardprofile");
    return run_->run(arguments) == 0;
  }

  void start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kBin + "/ParvexWizard");
    wizard_ = run_->start(arguments);
  }

  // A text peak list in the run's folder, for a start on a file.
  std::string peakList() {
    const std::string path = run_->folder() + "/peaks.txt";
    writePeaks(path);
    return path;
  }

  // Whether a window titled `title` that belongs to another shows within two minutes (a search
  // comes first in some stacks).
  bool shows(const std::string& title) {
    return waitFor([&] { return keyboard_->find(title, true) != 0; }, std::chrono::seconds(120));
  }

  pid_t wizard_ = -1;
  Window sheet_ = 0;
  Window update_ = 0;
  Window entry_ = 0;
};

TEST_P(DialogStackTest, ASignalClosesTheWizardUnderItsStackOfDialogs) {
  const std::string missing = (this->*std::get<0>(GetParam()).open)();
  const EndingSignal ending = std::get<1>(GetParam());
  ASSERT_GT(wizard_, 0) << "the wizard did not start";
  ::kill(wizard_, ending.number);
  const auto signalled = std::chrono::steady_clock::now();
  const int status = WizardRun::finishWithin(wizard_, std::chrono::seconds(30));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
  EXPECT_EQ(missing, "");
  EXPECT_EQ(status, 0) << ending.name << ": 128 + a signal's number when the signal ended it unclosed, 137 when it "
                       << "was still running 30 s after the signal";
  // Closed as File > Exit closes it: the hand-over socket is gone with it.
  EXPECT_FALSE(std::filesystem::exists(run_->handOverSocket())) << ending.name;
  std::printf("the wizard ended %lld ms after %s\n", static_cast<long long>(took.count()), ending.name);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, DialogStackTest,
    ::testing::Combine(
        ::testing::Values(DialogStack{"TheSheet", &DialogStackTest::sheet},
                          DialogStack{"UpdateDialogOverTheSheet", &DialogStackTest::updateDialog},
                          DialogStack{"UpdateDialogAndBoxOverTheSheet", &DialogStackTest::boxOverTheUpdateDialog},
                          DialogStack{"TextEntryOverTheSheet", &DialogStackTest::textEntry},
                          DialogStack{"BoxAfterTheTextEntryOverTheSheet", &DialogStackTest::boxAfterTheTextEntry},
                          DialogStack{"TextEntryOverTheStartUpsSheet", &DialogStackTest::textEntryAtTheStart},
                          DialogStack{"FileOpen", &DialogStackTest::fileOpen},
                          DialogStack{"Login", &DialogStackTest::login},
                          DialogStack{"WaitDialog", &DialogStackTest::waitDialog},
                          DialogStack{"JobDialog", &DialogStackTest::job},
                          DialogStack{"ResultAddressDialog", &DialogStackTest::resultAddress},
                          DialogStack{"CrashNotice", &DialogStackTest::crashNotice}),
        ::testing::Values(EndingSignal{"SIGTERM", SIGTERM}, EndingSignal{"SIGHUP", SIGHUP},
                          EndingSignal{"SIGINT", SIGINT})),
    [](const ::testing::TestParamInfo<std::tuple<DialogStack, EndingSignal>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Ctrl-\ (SIGQUIT) in the wizard's terminal is a quit as Ctrl+C is: the wizard closes as File >
// Exit closes it, with status 0 and no crash report. It used to end by the signal (status 131)
// with a crash report and a notice asking to contact support.
INSTANTIATE_TEST_SUITE_P(
    Quit, DialogStackTest,
    ::testing::Combine(::testing::Values(DialogStack{"TheSheet", &DialogStackTest::sheet},
                                         DialogStack{"JobDialog", &DialogStackTest::job}),
                       ::testing::Values(EndingSignal{"SIGQUIT", SIGQUIT})),
    [](const ::testing::TestParamInfo<std::tuple<DialogStack, EndingSignal>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A crash notice left by a former run is shown at the start, the report's path in it even when
// that is no UTF-8 (a home folder named in Latin-1); a second start meanwhile (a
// double-click on a file) is taken at once, not after a minute's wait for a wizard that did not
// listen yet, and its file is searched once the notice is answered with Enter.
TEST_F(WizardKeysTest, AStartWhileTheCrashNoticeShowsIsTakenAndSearchedAfterIt) {
  const WizardRun& run = *run_;
  ASSERT_TRUE(leaveCrashNotice(run, run.folder() + "/caf\xE9/ParvexWizard.dmp"));
  const std::string peaks = run.folder() + "/peaks.txt";
  writePeaks(peaks);

  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  Window box = 0;
  const bool shown = waitFor([&] { return (box = crashNoticeWindow(*keyboard_)) != 0; }, std::chrono::seconds(60));
  const pid_t second = run.start({kBin + "/ParvexWizard", peaks});
  ASSERT_GT(second, 0);
  // Far less than the minute a start waits for a wizard that does not listen yet.
  const int handedOver = WizardRun::finishWithin(second, std::chrono::seconds(30));
  bool answered = false;
  for (int tries = 0; box != 0 && !answered && tries < 30; ++tries) {
    keyboard_->press(box, XK_Return, false);
    answered = waitFor([&] { return crashNoticeWindow(*keyboard_) == 0; }, std::chrono::seconds(2));
  }
  const bool searched = waitFor([&run] { return !readFile(run.opened()).empty(); }, std::chrono::seconds(120));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  EXPECT_TRUE(shown) << "no crash notice showed";
  EXPECT_NE(readFile(run.errors()).find("saved in '" + run.folder() + "/caf" + kShownByte + "/ParvexWizard.dmp'"),
            std::string::npos)
      << "the notice lost the report's path: " << readFile(run.errors());
  EXPECT_EQ(handedOver, 0) << "the start on a file was not taken while the notice showed";
  EXPECT_TRUE(answered) << "Enter did not answer the notice";
  EXPECT_TRUE(searched) << readFile(run.errors());
  EXPECT_NE(peer_.log().find("/peaks.txt submitted from Parvex Wizard on "), std::string::npos) << peer_.log();
}
// The wizard's folder that another account made first in the user's cache folder (a runtime
// folder others may write in is passed over): the start is refused, and says so in a box (a
// double-click has no standard error to read); Enter ends it with status 1.
TEST_F(WizardKeysTest, AnInstanceFolderThatCannotBeUsedIsToldInABox) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  WizardRun& run = *run_;
  ASSERT_EQ(::chmod(run.folder().c_str(), 0711), 0);
  ASSERT_EQ(::chmod((run.folder() + "/run").c_str(), 01777), 0);
  ASSERT_EQ(::chmod((run.folder() + "/cache").c_str(), 01777), 0);
  ASSERT_TRUE(plantedByAnotherAccount(run.folder() + "/cache/halvorn"));
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  Window box = 0;
  const bool shown = waitFor([&] { return (box = keyboard_->find("Parvex Wizard", false)) != 0; }, std::chrono::seconds(60));
  for (int tries = 0; box != 0 && tries < 30; ++tries) {
    keyboard_->press(box, XK_Return, false);
    if (waitFor([&] { return keyboard_->find("Parvex Wizard", false) == 0; }, std::chrono::seconds(2))) break;
  }
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(30)), 1);
  EXPECT_TRUE(shown) << "no box told the refusal";
  EXPECT_NE(readFile(run.errors()).find("belongs to another user"), std::string::npos) << readFile(run.errors());
}
#endif

// The wizard stopped (SIGSTOP, as Ctrl-Z in its terminal): a start on a file waits, gives up
// and says its file was not handed over. Once the wizard runs again (SIGCONT) that file is not
// searched: a later start's file is, and it alone.
TEST_F(PeerWizardTest, AFileWhoseStartGaveUpOnAStoppedWizardIsNotSearched) {
  const WizardRun& run = *run_;
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  ASSERT_TRUE(waitFor([&run] { return std::filesystem::exists(run.handOverSocket()); }, std::chrono::seconds(60)));
  const std::string givenUp = run.folder() + "/given-up.txt";
  const std::string later = run.folder() + "/later.txt";
  writePeaks(givenUp);
  writePeaks(later);

  ::kill(wizard, SIGSTOP);
  const int gaveUp = WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", givenUp}), std::chrono::seconds(60));
  ::kill(wizard, SIGCONT);
  const int handedOver = WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", later}), std::chrono::seconds(60));
  // Files are searched in the order they were taken: had the first been taken, it would be
  // searched before the later one.
  const bool searched = waitFor([&] { return peer_.log().find("/later.txt submitted from Parvex Wizard on ") != std::string::npos; },
                                std::chrono::seconds(120));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  EXPECT_EQ(gaveUp, 1) << "the start on a stopped wizard did not give up";
  EXPECT_EQ(handedOver, 0);
  ASSERT_TRUE(searched) << readFile(run.errors());
  EXPECT_EQ(peer_.log().find("given-up.txt"), std::string::npos) << "the file whose start gave up was searched";
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 1u);
}

// Without a folder of the session (su, sudo, bare X), another account that made the wizard's
// former instance folder in the shared temporary folder first (0700, its own) no longer stops
// it: the instance folder is the user's own, and second starts hand their files over as ever.
TEST_F(PeerWizardTest, AFolderAnotherAccountMadeInTheTemporaryFolderStopsNoStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  WizardRun& run = *run_;
  const std::string shared = run.folder() + "/tmp";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(run.folder().c_str(), 0711), 0);
  ASSERT_TRUE(plantedByAnotherAccount(shared + "/halvorn-parvexwizard-" + std::to_string(::getuid())));
  run.setVariable("XDG_RUNTIME_DIR", "");
  run.setVariable("TMPDIR", shared);
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const std::pair<int, bool> handOver = handOverAPeakList();
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0) << readFile(run.errors());
  EXPECT_EQ(handOver.first, 0) << "the second start was not taken: " << readFile(run.errors());
  EXPECT_TRUE(handOver.second) << "the handed-over file was not searched";
  EXPECT_FALSE(std::filesystem::exists(run.handOverSocket()));
}

// Started without a display (over ssh, on a build machine), the wizard says so with the remedy
// on standard error and ends with status 1: it used to die of SIGTRAP (status 133) when the
// toolkit tried to show its own message in a box.
TEST_F(PeerWizardTest, AStartWithoutADisplaySaysSoAndEndsWithStatusOne) {
  WizardRun& run = *run_;
  for (const char* display : {"", ":987"}) {
    run.setVariable("DISPLAY", display);
    run.setVariable("WAYLAND_DISPLAY", "");
    const int status = WizardRun::finishWithin(run.start({kBin + "/ParvexWizard"}), std::chrono::seconds(60));
    EXPECT_EQ(status, 1) << "DISPLAY='" << display << "': " << readFile(run.errors());
    EXPECT_NE(readFile(run.errors()).find("ParvexWizard: cannot open the display"), std::string::npos)
        << readFile(run.errors());
    EXPECT_NE(readFile(run.errors()).find("xvfb-run"), std::string::npos) << "no remedy given";
    // Its instance folder is free again: the lock went with it.
    EXPECT_FALSE(std::filesystem::exists(run.handOverSocket()));
  }
}

// Where no one can answer (HALVORN_NONINTERACTIVE=1 xvfb-run ParvexWizard FILE), a wizard whose
// server cannot be reached prints what it would ask (the server page that start-up opens) and
// ends with status 3 at once. It used to wait for ever on the sheet nobody could see.
TEST_F(PeerWizardTest, WhereNoOneCanAnswerTheWizardPrintsItsQuestionAndEnds) {
  WizardRun& run = *run_;
  // Nothing listens on port 9: the login fails at once.
  ASSERT_EQ(run.run({kBin + "/wizardprofile", "server", "http://127.0.0.1:9/cgi"}), 0);
  run.setVariable("HALVORN_NONINTERACTIVE", "1");
  const std::string peaks = run.folder() + "/peaks.txt";
  writePeaks(peaks);
  const int status = WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", peaks}), std::chrono::seconds(60));
  const std::string errors = readFile(run.errors());
  EXPECT_EQ(status, 3) << "137: still waiting after 60 s; " << errors;
  EXPECT_NE(errors.find("ParvexWizard: would ask: the dialog 'Parvex Wizard - Preferences' on its page 'Parvex Server'"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("ParvexWizard: no one can answer"), std::string::npos) << errors;
  // A later start is the first again: the lock went with the process, its socket is replaced.
  run.setVariable("HALVORN_NONINTERACTIVE", "");
}

// A scripted call (no one to answer) while a wizard runs at the desktop searches its own file and
// ends with that file's status: 3 with the question printed for a file it cannot open, 0 for one
// it searched; the running wizard takes neither file. The call used to hand its file over and end
// with 0 whatever became of it; and a wizard left running by a scripted call took the files of
// the person's later starts, opening their results on a display nobody sees.
TEST_F(PeerWizardTest, AScriptedCallWhileAWizardRunsEndsWithItsOwnFilesStatus) {
  WizardRun& run = *run_;
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const bool listening =
      waitFor([&run] { return std::filesystem::exists(run.handOverSocket()); }, std::chrono::seconds(60));
  run.setVariable("HALVORN_NONINTERACTIVE", "1");
  const int missing = listening ? WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", run.folder() + "/missing.mzXML"}),
                                                          std::chrono::seconds(60))
                                : -1;
  const std::string afterMissing = readFile(run.errors());
  const std::string peaks = run.folder() + "/peaks.txt";
  writePeaks(peaks);
  const int searched =
      listening ? WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", peaks}), std::chrono::seconds(120)) : -1;
  run.setVariable("HALVORN_NONINTERACTIVE", "");
  const bool running = ::waitpid(wizard, nullptr, WNOHANG) == 0;
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0) << readFile(run.errors());
  ASSERT_TRUE(listening) << readFile(run.errors());
  EXPECT_EQ(missing, 3) << afterMissing;
  EXPECT_NE(afterMissing.find("ParvexWizard: would ask: "), std::string::npos) << afterMissing;
  EXPECT_NE(afterMissing.find("missing.mzXML"), std::string::npos) << afterMissing;
  EXPECT_EQ(searched, 0) << readFile(run.errors());
  // The scripted call opened its own result: one, and the running wizard was handed nothing.
  EXPECT_EQ(countOf(readFile(run.opened()), "\n"), 1u) << readFile(run.errors());
  EXPECT_EQ(readFile(run.errors()).find("Waits until"), std::string::npos) << readFile(run.errors());
  EXPECT_TRUE(running);
}

// Where no one can answer, the crash reporter (the window a crashing wizard starts) prints the
// notice and ends with 0: it showed its box and waited for good, holding the standard output and
// error of the crashed wizard's script open.
TEST_F(PeerWizardTest, WhereNoOneCanAnswerTheCrashReporterPrintsAndEnds) {
  WizardRun& run = *run_;
  const std::string notice = run.folder() + "/ParvexWizard.crash";
  const std::string text = "Parvex Wizard has encountered a problem and will be terminated. A crash dump file has been "
                           "saved in '" + run.folder() + "/caf\xE9/ParvexWizard.dmp'";
  std::ofstream(notice) << text;
  ::chmod(notice.c_str(), 0600);
  run.setVariable("HALVORN_NONINTERACTIVE", "1");
  const int status =
      WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", "--crash-report", notice}), std::chrono::seconds(60));
  run.setVariable("HALVORN_NONINTERACTIVE", "");
  EXPECT_EQ(status, 0) << "137: the box still waited after 60 s; " << readFile(run.errors());
  EXPECT_NE(readFile(run.errors()).find("ParvexWizard: Parvex Wizard has encountered a problem"), std::string::npos)
      << readFile(run.errors());
  EXPECT_NE(readFile(run.errors()).find("/caf\\xE9/ParvexWizard.dmp'"), std::string::npos) << readFile(run.errors());
  EXPECT_FALSE(std::filesystem::exists(notice)) << "the notice is shown once";
}

// A second start whose own file is refused before it is handed over (a name too long to hand
// over) says so on its standard error and ends with status 1 at once, also from a script: it
// used to show a box and wait for its answer (still waiting after 90 s).
TEST_F(PeerWizardTest, ASecondStartWhoseFileIsRefusedPrintsAndEnds) {
  WizardRun& run = *run_;
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const bool listening =
      waitFor([&run] { return std::filesystem::exists(run.handOverSocket()); }, std::chrono::seconds(60));
  const std::string tooLong = "/" + std::string(5000, 'n') + ".txt";
  const int second = listening ? WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", tooLong}), std::chrono::seconds(60))
                               : -1;
  const bool running = ::waitpid(wizard, nullptr, WNOHANG) == 0;
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0) << readFile(run.errors());
  ASSERT_TRUE(listening) << readFile(run.errors());
  EXPECT_EQ(second, 1) << "137: the second start still waited after 60 s";
  EXPECT_NE(readFile(run.errors()).find("too long to hand over"), std::string::npos) << readFile(run.errors());
  EXPECT_TRUE(running);
}

// Where a start is made, as a login, su, sudo or a shared home leave it.
struct StartPlace {
  const char* name;
  // Prepares the run's environment; the instance folder the wizard is to listen in, and the
  // launches of the first start and of a second start on a file.
  std::string (*prepare)(WizardRun& run, WizardRun::Launch& first, WizardRun::Launch& second);
  // Whether the second start is to hand its file to the first (else it runs a wizard of its
  // own, in the folder `second`'s host name gives).
  bool handedOver;
};

void PrintTo(const StartPlace& place, std::ostream* out) { *out << place.name; }

// A home folder of `length` characters below the run's folder (with no runtime folder and no
// XDG_CACHE_HOME, as su or ssh leave them); its instance folder.
std::string homeOfLength(WizardRun& run, std::size_t length) {
  std::string home = run.folder() + "/home-";
  if (home.size() < length) home += std::string(length - home.size(), 'h');
  std::filesystem::create_directories(home);
  run.setVariable("HOME", home);
  run.setVariable("XDG_RUNTIME_DIR", "");
  run.setVariable("XDG_CACHE_HOME", "");
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return home + "/.cache/halvorn/parvexwizard-" + host;
}

// A folder `name` below the run's folder, made.
std::string madeFolder(const WizardRun& run, const std::string& name) {
  const std::string folder = run.folder() + "/" + name;
  std::filesystem::create_directories(folder);
  return folder;
}

const StartPlace kStartPlaces[] = {
    // The hand-over socket's path used to be over the 107 bytes a socket takes: the start was
    // refused ("Hand-over socket path too long", status 255).
    {"AHomeOf100Characters", [](WizardRun& run, WizardRun::Launch&, WizardRun::Launch&) { return homeOfLength(run, 100); },
     true},
    {"AHomeOf200Characters", [](WizardRun& run, WizardRun::Launch&, WizardRun::Launch&) { return homeOfLength(run, 200); },
     true},
    // An XDG_CACHE_HOME not made yet is made: every start used to be refused.
    {"ACacheFolderNotMadeYet",
     [](WizardRun& run, WizardRun::Launch&, WizardRun::Launch&) {
       run.setVariable("XDG_RUNTIME_DIR", "");
       run.setVariable("XDG_CACHE_HOME", run.folder() + "/not/made/cache");
       char host[256] = {};
       ::gethostname(host, sizeof host - 1);
       return run.folder() + "/not/made/cache/halvorn/parvexwizard-" + host;
     },
     true},
    // A relative XDG_CACHE_HOME is ignored: it named a folder below each working folder, and
    // two starts from two folders ran two wizards.
    {"ARelativeCacheFolderFromTwoFolders",
     [](WizardRun& run, WizardRun::Launch& first, WizardRun::Launch& second) {
       run.setVariable("XDG_RUNTIME_DIR", "");
       run.setVariable("XDG_CACHE_HOME", "cache");
       run.setVariable("HOME", madeFolder(run, "home"));
       first.workingFolder = madeFolder(run, "one");
       second.workingFolder = madeFolder(run, "two");
       char host[256] = {};
       ::gethostname(host, sizeof host - 1);
       return run.folder() + "/home/.cache/halvorn/parvexwizard-" + host;
     },
     true},
    // Two computers whose names are alike in their first 32 characters, one home: the second's
    // start used to hand its file to the first computer's wizard, which searched it there.
    {"TwoComputersOfOneHome",
     [](WizardRun& run, WizardRun::Launch& first, WizardRun::Launch& second) {
       run.setVariable("XDG_RUNTIME_DIR", "");
       first.hostName = "analysis-workstation-massspec-lab-a";
       second.hostName = "analysis-workstation-massspec-lab-b";
       return run.folder() + "/cache/halvorn/parvexwizard-" + first.hostName;
     },
     false},
    // The same computer's name: the second start hands its file over.
    {"OneComputerOfAHome",
     [](WizardRun& run, WizardRun::Launch& first, WizardRun::Launch& second) {
       run.setVariable("XDG_RUNTIME_DIR", "");
       first.hostName = second.hostName = "analysis-workstation-massspec-lab-a";
       return run.folder() + "/cache/halvorn/parvexwizard-" + first.hostName;
     },
     true},
};

class StartPlaceTest : public PeerWizardTest, public ::testing::WithParamInterface<StartPlace> {};

// The wizard starts and listens where its instance folder is to be; a second start on a file
// hands it over to that wizard (status 0, the file searched), or, on another computer, runs a
// wizard of its own there. SIGTERM closes each with status 0.
TEST_P(StartPlaceTest, TheWizardStartsAndASecondStartMeetsItOnlyOnTheSameComputer) {
  const StartPlace& place = GetParam();
  WizardRun::Launch first;
  WizardRun::Launch second;
  WizardRun& run = *run_;
  const std::string folder = place.prepare(run, first, second);
  if ((!first.hostName.empty() || !second.hostName.empty()) && ::geteuid() != 0)
    GTEST_SKIP() << "needs root to give a start a host name of its own";
  const pid_t wizard = run.start({kBin + "/ParvexWizard"}, first);
  ASSERT_GT(wizard, 0);
  const bool listening = waitFor([&] { return std::filesystem::exists(folder + "/handover"); }, std::chrono::seconds(60));
  const std::string peaks = run.folder() + "/peaks.txt";
  writePeaks(peaks);
  const pid_t later = listening ? run.start({kBin + "/ParvexWizard", peaks}, second) : -1;
  int handedOver = -1;
  bool ownWizard = false;
  if (place.handedOver) {
    handedOver = later > 0 ? WizardRun::finishWithin(later, std::chrono::seconds(60)) : -1;
  } else if (later > 0) {
    const std::string secondFolder = run.folder() + "/cache/halvorn/parvexwizard-" + second.hostName;
    ownWizard = waitFor([&] { return std::filesystem::exists(secondFolder + "/handover"); }, std::chrono::seconds(60));
  }
  const bool searched = listening && waitFor([&run] { return !readFile(run.opened()).empty(); }, std::chrono::seconds(120));
  int laterStatus = 0;
  if (!place.handedOver && later > 0) {
    ::kill(later, SIGTERM);
    laterStatus = WizardRun::finishWithin(later, std::chrono::seconds(60));
  }
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0) << readFile(run.errors());
  ASSERT_TRUE(listening) << "the wizard did not listen in " << folder << ": " << readFile(run.errors());
  if (place.handedOver) {
    EXPECT_EQ(handedOver, 0) << "the second start was not taken: " << readFile(run.errors());
  } else {
    EXPECT_TRUE(ownWizard) << "the other computer's start did not run a wizard of its own: " << readFile(run.errors());
    EXPECT_EQ(laterStatus, 0);
  }
  EXPECT_TRUE(searched) << "the file was not searched: " << readFile(run.errors());
  EXPECT_FALSE(std::filesystem::exists(folder + "/handover"));
}

INSTANTIATE_TEST_SUITE_P(Places, StartPlaceTest, ::testing::ValuesIn(kStartPlaces),
                         [](const ::testing::TestParamInfo<StartPlace>& info) { return std::string(info.param.name); });

// A signal the wizard was started with ignored stays ignored: nohup's SIGHUP, and SIGINT for
// a background command of a shell, used to close it (its search cancelled).
struct IgnoredSignal {
  const char* name;
  int number;
  bool byNohup;  // started through nohup itself; else with the signal ignored as a shell does
};

void PrintTo(const IgnoredSignal& ignored, std::ostream* out) { *out << ignored.name; }

class IgnoredSignalTest : public PeerWizardTest, public ::testing::WithParamInterface<IgnoredSignal> {};

TEST_P(IgnoredSignalTest, TheWizardGoesOnAfterASignalItWasStartedWithIgnored) {
  const IgnoredSignal& ignored = GetParam();
  WizardRun& run = *run_;
  WizardRun::Launch launch;
  std::vector<std::string> command{kBin + "/ParvexWizard"};
  if (ignored.byNohup) {
    if (::access("/usr/bin/nohup", X_OK) != 0) GTEST_SKIP() << "no nohup";
    command.insert(command.begin(), "/usr/bin/nohup");
  } else {
    launch.ignoredSignals.push_back(ignored.number);
  }
  const pid_t wizard = run.start(command, launch);
  ASSERT_GT(wizard, 0);
  ASSERT_TRUE(waitFor([&run] { return std::filesystem::exists(run.handOverSocket()); }, std::chrono::seconds(60)));
  ::kill(wizard, ignored.number);
  // Still the running wizard: it takes a second start's file and searches it (a wizard that
  // had closed could take nothing: the second start would run as the first).
  const std::string peaks = run.folder() + "/peaks.txt";
  writePeaks(peaks);
  const int handedOver = WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", peaks}), std::chrono::seconds(60));
  const bool searched = waitFor([&run] { return !readFile(run.opened()).empty(); }, std::chrono::seconds(120));
  const bool running = ::waitpid(wizard, nullptr, WNOHANG) == 0;
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0) << readFile(run.errors());
  EXPECT_TRUE(running) << ignored.name << " ended the wizard";
  EXPECT_EQ(handedOver, 0) << readFile(run.errors());
  EXPECT_TRUE(searched) << "the handed-over file was not searched";
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignalTest,
                         ::testing::Values(IgnoredSignal{"SIGHUPByNohup", SIGHUP, true},
                                           IgnoredSignal{"SIGINTOfABackgroundCommand", SIGINT, false}),
                         [](const ::testing::TestParamInfo<IgnoredSignal>& info) { return std::string(info.param.name); });

}  // namespace
