// The ParvexWizard program under Xvfb with the real engine and the search-server peer: a
// second start without a file only brings the first to the front, a third start hands its
// file to the first, which searches it and opens the result; SIGTERM then ends the first as
// File > Exit does, also while a start-up sheet or a message box is shown.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../peers/peer_process.h"
#include "fake_engine_script.h"
// The wizard's headers come before X11's, whose macros (None) would clash with their names.
#include "app/wizard_file_dialog_model.h"
#include "platform/com/runtime.h"
#include "preferences/application_profile.h"
#include "preferences/profile_store.h"
#include "preferences/wizard_preferences.h"
#include "wizard_run.h"
#include "xvfb_display.h"
#ifdef HALVORN_HAVE_X11
#include <X11/Xatom.h>

#include "keyboard_wizard_test.h"
#include "x_window_wait.h"
#endif

namespace {

using namespace wiztest;

TEST_F(PeerWizardTest, SecondStartsHandOverAndSigtermExitsCleanly) {
  const WizardRun& run = *run_;
  halvorn_test::PeerProcess& peer = peer_;

  const pid_t first = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitFor([&run] { return std::filesystem::exists(run.handOverSocket()); }, std::chrono::seconds(60)));
  EXPECT_EQ(run.run({kBin + "/ParvexWizard"}), 0);
  EXPECT_EQ(run.run({kBin + "/ParvexWizard", std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML"}), 0);
  const bool opened = waitFor([&run] { return !readFile(run.opened()).empty(); }, std::chrono::seconds(120));

  ::kill(first, SIGTERM);
  EXPECT_EQ(WizardRun::finish(first), 0);
  ASSERT_TRUE(opened);
  EXPECT_EQ(countOf(readFile(run.opened()), "\n"), 1u);
  EXPECT_NE(readFile(run.opened()).find("/master_results.pl?file=F1.dat"), std::string::npos);
  const std::string log = peer.log();
  EXPECT_EQ(countOf(log, "\nMIME "), 1u);
  EXPECT_NE(log.find("run-ms1.mzXML submitted from Parvex Wizard on "), std::string::npos);
}

// SIGTERM while the start-up shows the preferences sheet (the server cannot be reached): the
// sheet is cancelled and the wizard ends cleanly once the start-up has returned, instead of
// tearing down what the start-up still uses.
TEST(WizardProgramTest, SigtermDuringTheStartupSheetExitsCleanly) {
#ifndef HALVORN_HAVE_X11
  GTEST_SKIP() << "libX11 is missing: the sheet cannot be seen on the display";
#else
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  WizardRun run(display.display(), "http://127.0.0.1:9/cgi");  // nothing listens on port 9
  ASSERT_TRUE(run.ready());

  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const bool sheet = testsupport::waitForWindow(display.display(), "Parvex Wizard - Preferences",
                                                std::chrono::seconds(60));
  ::kill(wizard, SIGTERM);
  EXPECT_TRUE(sheet);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
#endif
}

// A damaged profile as a person meets it: before anything else a box titled "Parvex Wizard"
// says so; answered with Enter, it goes and the wizard goes on with its defaults. SIGTERM then
// ends the wizard cleanly although its preferences cannot be saved (the box that says so is
// answered as its close box would be), and the damaged file is left exactly as it was.
TEST(WizardProgramTest, ADamagedProfileIsToldAtStartAndKeptAsItIs) {
#ifndef HALVORN_HAVE_X11
  GTEST_SKIP() << "libX11 is missing: the box cannot be seen on the display";
#else
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  testsupport::XKeyboard keyboard(display.display());
  if (!keyboard.available()) GTEST_SKIP() << "no keyboard for tests (libXtst or the XTEST extension is missing)";
  WizardRun run(display.display(), "http://127.0.0.1:9/cgi");  // nothing listens on port 9
  ASSERT_TRUE(run.ready());
  const std::string hive = run.folder() + "/registry/HKEY_CURRENT_USER.hive";
  std::ofstream(hive, std::ios::binary | std::ios::app) << "this line is no hive text\n";
  const std::string damaged = readFile(hive);

  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  Window box = 0;
  EXPECT_TRUE(waitFor([&] { return (box = keyboard.find("Parvex Wizard", true)) != 0; }, std::chrono::seconds(60)));
  bool answered = false;
  for (int tries = 0; box != 0 && !answered && tries < 30; ++tries) {
    keyboard.press(box, XK_Return, false);
    answered = waitFor([&] { return keyboard.find("Parvex Wizard", true) != box; }, std::chrono::seconds(2));
  }
  EXPECT_TRUE(answered);
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  EXPECT_EQ(readFile(hive), damaged);
#endif
}

// SIGTERM while the background update check waits for an update server that trickles its
// answer for a minute: the check runs on a worker under the (still hidden) wait dialog, which
// the signal cancels together with its transfer, so the wizard ends within a second.
TEST(WizardProgramTest, SigtermEndsAnUpdateCheckThatTrickles) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  halvorn_test::PeerProcess peer("search_server_peer.py", std::string(HALVORN_TEST_TMP) + "/wizard");
  halvorn_test::PeerProcess updates("hostile_server_peer.py", std::string(HALVORN_TEST_TMP) + "/wizard");
  ASSERT_NE(peer.port(), 0);
  ASSERT_NE(updates.port(), 0);
  WizardRun run(display.display(), peer.baseUrl() + "/open/cgi");
  ASSERT_TRUE(run.ready());
  const std::string tool = kBin + "/wizardprofile";
  ASSERT_EQ(run.run({tool, "set", "Update", "Interval", "1 day"}), 0);
  ASSERT_EQ(run.run({tool, "set", "Update", "LastCheck", "01-01-2000"}), 0);
  ASSERT_EQ(run.run({tool, "setint", "Update", "BackGround", "1"}), 0);
  ASSERT_EQ(run.run({tool, "set", "Addresses", "UpdateServer", updates.baseUrl() + "/trickle"}), 0);

  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const bool asked = waitFor([&] { return updates.log().find("/cgi/update_avail") != std::string::npos; },
                             std::chrono::seconds(60));
  ::kill(wizard, SIGTERM);
  EXPECT_TRUE(asked);
  // The answer trickles for a minute: ending within half of it means the signal cancelled the
  // check and its transfer (on a machine at rest the signal comes while the wait dialog is still
  // hidden, before its first 1.5 s; the wizard then ends within about a second).
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(30)), 0);
}

// SIGTERM while the engine picks peaks and does not answer Cancel (the fake engine, whose
// peak picking stays "in progress" for ever): the job's dialog is closed twice (the second
// close ends it without the engine's answer) and the wizard ends cleanly, far within the
// bound, where it used to wait for the engine for ever.
TEST_F(PeerWizardTest, SigtermEndsAJobWhoseEngineDoesNotAnswer) {
  const WizardRun& run = *run_;
  // The fake engine takes the engine's classes over in this run's registry.
  const std::string registry = run.folder() + "/registry";
  ASSERT_EQ(run.run({kBin + "/comreg", "-s", WIZARD_FAKE_ENGINE}), 0);
  fake_engine::writeScript(registry, "formats 10\nstatus 0\npeak 1000.5 10\n");

  const pid_t wizard = run.start({kBin + "/ParvexWizard", std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML"});
  ASSERT_GT(wizard, 0);
  const bool picking = waitFor([&] { return !fake_engine::calls(registry, {"CreatePeakLists"}).empty(); },
                               std::chrono::seconds(60));
  ::kill(wizard, SIGTERM);
  EXPECT_TRUE(picking);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(10)), 0);
  EXPECT_FALSE(fake_engine::calls(registry, {"CancelProcessing"}).empty());
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 0u);
}

#ifdef HALVORN_HAVE_X11
// A message box of the wizard on the display: a mapped top-level window titled "Parvex Wizard"
// that belongs to another window (the main window, also so titled, belongs to none).
struct ShownBox {
  bool found = false;
  bool onTop = false;  // it asks to be kept above other windows
};

ShownBox findMessageBox(Display* display) {
  ShownBox box;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return box;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  for (unsigned i = 0; i < count && !box.found; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    const bool titled = XFetchName(display, children[i], &name) != 0 && name != nullptr &&
                        std::string(name) == "Parvex Wizard";
    if (name != nullptr) XFree(name);
    Window owner = 0;
    if (!titled || XGetTransientForHint(display, children[i], &owner) == 0) continue;
    box.found = true;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], state, 0, 64, False, XA_ATOM, &type, &format, &items, &left, &data) ==
            Success &&
        data != nullptr) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long n = 0; n < items; ++n) box.onTop = box.onTop || atoms[n] == above;
      XFree(data);
    }
  }
  if (children != nullptr) XFree(children);
  return box;
}
#endif

// SIGTERM while the job asks whether to try a busy server again (a box of GTK's own, shown
// above the always-on-top main window): the box is answered No, the search is not sent again,
// and the wizard ends cleanly.
TEST(WizardProgramTest, SigtermAnswersAMessageBoxAndExitsCleanly) {
#ifndef HALVORN_HAVE_X11
  GTEST_SKIP() << "libX11 is missing: the box cannot be seen on the display";
#else
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  halvorn_test::PeerProcess peer("search_server_peer.py", std::string(HALVORN_TEST_TMP) + "/wizard");
  ASSERT_NE(peer.port(), 0);
  WizardRun run(display.display(), peer.baseUrl() + "/open/busy");  // every search: "server busy"
  ASSERT_TRUE(run.ready());

  const pid_t wizard = run.start({kBin + "/ParvexWizard", std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML"});
  ASSERT_GT(wizard, 0);
  Display* x = XOpenDisplay(display.display().c_str());
  ASSERT_NE(x, nullptr);
  ShownBox box;
  waitFor([&] { return (box = findMessageBox(x)).found; }, std::chrono::seconds(120));
  XCloseDisplay(x);
  ::kill(wizard, SIGTERM);
  EXPECT_TRUE(box.found);
  EXPECT_TRUE(box.onTop);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(30)), 0);
  EXPECT_EQ(countOf(peer.log(), "\nMIME "), 1u);
  EXPECT_TRUE(readFile(run.opened()).empty());
#endif
}

#ifdef HALVORN_HAVE_X11
// The 1-based place of the filter of `format` in File Open, as the engine registered in
// `registry` makes it (the filters follow the formats the engine supports); 0 when it has none.
int filterIndexOf(const std::string& registry, int32_t format) {
  ::setenv("HALVORN_REGISTRY_DIR", registry.c_str(), 1);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 0;
  int index = 0;
  {
    wizard::WizardPreferences preferences;
    preferences.setDefaults(0);
    wizard::ApplicationProfile profile;
    wizard::ProfileStore store(profile);
    const wizard::WizardFileDialogModel model(preferences.supportedFormats, store);
    for (std::size_t i = 0; i < model.filters().size() && index == 0; ++i)
      if (model.filters()[i].format == format) index = static_cast<int>(i) + 1;
  }
  CoUninitialize();
  return index;
}

// The wizard as a person drives it with the keyboard, the search-server peer its server.
class KeyboardWizardTest : public WizardWithKeyboard {
 protected:
  // Shows File > Open in the wizard started: Ctrl+N once its main window is up, again while
  // no dialog shows (keys pressed during the start-up are not taken); false when it did not.
  bool showFileOpen() { return pressUntilShown(mainWindow(), XK_Control_L, XK_n, 0, "Open") != 0; }

  // Options > Preferences (Alt+O, P) in the wizard started, once its main window is up: the
  // sheet's window, 0 when none showed.
  Window openPreferences() { return pressUntilShown(mainWindow(), XK_Alt_L, XK_o, XK_p, "Parvex Wizard - Preferences"); }

  // Down and Enter in File > Open's list, which choose its first entry, again until the dialog
  // has gone (keys pressed before the folder is listed do nothing); true once it has.
  bool chooseTheFirstEntry() {
    for (int tries = 0; tries < 30; ++tries) {
      const Window chooser = keyboard_->find("Open", true);
      if (chooser == 0) return false;
      keyboard_->press(chooser, XK_Down, false);
      keyboard_->press(chooser, XK_Return, false);
      if (waitFor([&] { return keyboard_->find("Open", true) == 0; }, std::chrono::seconds(2))) return true;
    }
    return false;
  }
};

// A second start hands over a file while the preferences sheet is open (Options > Preferences,
// with the keyboard): the file waits, no search is sent under the sheet, whose values the user
// has not confirmed; once Escape has cancelled the sheet the file is searched, and its result
// page opens.
TEST_F(KeyboardWizardTest, AFileHandedOverWhileThePreferencesAreOpenWaitsForThem) {
  const pid_t wizard = run_->start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const Window sheet = openPreferences();
  const WizardRun& run = *run_;
  const std::string file = std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML";
  const int handedOver = sheet != 0 ? run.run({kBin + "/ParvexWizard", file}) : -1;
  // The wizard says that the file waits; the old road searched it at once instead.
  const bool held = handedOver == 0 && waitFor([&] {
                      return readFile(run.errors()).find("Waits until the open dialog is closed: " + file) !=
                                 std::string::npos ||
                             peer_.log().find("\nMIME ") != std::string::npos;
                    }, std::chrono::seconds(60));
  const std::size_t searchesUnderTheSheet = countOf(peer_.log(), "\nMIME ");
  bool closed = false;
  for (int tries = 0; sheet != 0 && !closed && tries < 30; ++tries) {
    keyboard_->press(sheet, XK_Escape, false);
    closed = waitFor([&] { return keyboard_->find("Parvex Wizard - Preferences", true) == 0; }, std::chrono::seconds(2));
  }
  const bool opened = closed && waitFor([&run] { return !readFile(run.opened()).empty(); }, std::chrono::seconds(120));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  ASSERT_NE(sheet, 0u) << "Alt+O, P showed no preferences sheet";
  ASSERT_TRUE(held) << readFile(run.errors());
  EXPECT_EQ(searchesUnderTheSheet, 0u) << "the file was searched under the open sheet";
  ASSERT_TRUE(closed) << "Escape did not close the sheet";
  ASSERT_TRUE(opened) << readFile(run.errors());
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 1u);
}

// File > Open as a person uses it, with the keyboard: Ctrl+N shows the XMASS filter in the
// folder last used, which holds one spectrum folder; Down and Enter go into it, which chooses
// it; its "fid" is searched and the result page opens.
TEST_F(KeyboardWizardTest, FileOpenIntoAnXmassFolderSearchesItsFid) {
  const std::string plate = run_->folder() + "/maldi/0_A1/1";
  const std::string spectrum = plate + "/1SRef";
  ASSERT_EQ(run_->run({"/usr/bin/python3", std::string(HALVORN_TEST_DATA_DIR) + "/../wizard/make_xmass_spectrum.py",
                       spectrum}),
            0);
  const int filter = filterIndexOf(run_->folder() + "/registry", 5);
  ASSERT_GT(filter, 0) << "the engine supports no XMASS spectra";
  ASSERT_EQ(run_->run({kBin + "/wizardprofile", "set", "Settings", "LastOpen", std::to_string(filter)}), 0);
  ASSERT_EQ(run_->run({kBin + "/wizardprofile", "set", "Settings", "ZiridoFolder", plate}), 0);

  const pid_t wizard = run_->start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const bool shown = showFileOpen();
  const bool chosen = shown && chooseTheFirstEntry();
  const WizardRun& run = *run_;
  const bool opened = chosen && waitFor([&run] { return !readFile(run.opened()).empty(); }, std::chrono::seconds(120));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  ASSERT_TRUE(shown) << "Ctrl+N showed no File Open dialog";
  ASSERT_TRUE(chosen) << "going into the spectrum's folder did not choose it";
  ASSERT_TRUE(opened) << peer_.log();
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 1u);
  EXPECT_NE(peer_.log().find(spectrum + "/fid submitted from Parvex Wizard on "), std::string::npos) << peer_.log();
}

// The wizard logged in to a server whose logout gets its status line and then nothing: File >
// Exit, chosen with the keyboard (Alt+F opens the File menu, "x" its Exit), waits for that logout
// under "Connecting to Parvex Server".
class SilentLogoutTest : public KeyboardWizardTest {
 protected:
  std::string serverFolder() const override { return "sec_slowout"; }
  void SetUp() override {
    KeyboardWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(run_->run({kBin + "/wizardprofile", "set", "Preferences\\ParvexServer", "SecUsername", "alice"}), 0);
  }

  // Starts the wizard and chooses File > Exit once its main window takes keys (keys pressed
  // during the start-up are not taken); true once the logout's wait window shows.
  bool exitWithTheKeyboard() {
    wizard_ = run_->start({kBin + "/ParvexWizard"});
    if (wizard_ <= 0) return false;
    Window frame = 0;
    waitFor([&] { return peer_.log().find("ACTION login ") != std::string::npos &&
                         (frame = keyboard_->find("Parvex Wizard", false)) != 0; },
            std::chrono::seconds(60));
    for (int tries = 0; frame != 0 && tries < 30; ++tries) {
      keyboard_->pressWith(frame, XK_f, XK_Alt_L);
      keyboard_->press(frame, XK_x, false);
      if (waitFor([&] { return waiting() != 0; }, std::chrono::seconds(3))) return true;
      if (peer_.log().find("ACTION logout ") != std::string::npos) {
        // Exit was chosen: the wait window comes while the logout waits (on a slow machine, later
        // than the keys' three seconds); it is missing only if the wizard ended without it.
        const auto ended = [this] {
          siginfo_t info{};
          return ::waitid(P_PID, static_cast<id_t>(wizard_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
        };
        return waitFor([&] { return waiting() != 0 || ended(); }, std::chrono::seconds(30)) && waiting() != 0;
      }
    }
    return false;
  }

  // The wait window of the logout, owned by the main window or by none.
  Window waiting() {
    const Window owned = keyboard_->find("Connecting to Parvex Server", true);
    return owned != 0 ? owned : keyboard_->find("Connecting to Parvex Server", false);
  }

  pid_t wizard_ = -1;
};

// Left alone, the exit waits only the logout's own short limit (5 s), not the list time-out
// (60 s by default).
TEST_F(SilentLogoutTest, FileExitWaitsOnlyTheLogoutsOwnLimit) {
  const bool shown = exitWithTheKeyboard();
  ASSERT_GT(wizard_, 0);
  EXPECT_EQ(WizardRun::finishWithin(wizard_, std::chrono::seconds(30)), 0);
  EXPECT_TRUE(shown) << peer_.log();
  EXPECT_EQ(countOf(peer_.log(), "ACTION logout "), 1u);
}

// SIGTERM while the exit waits for the logout ends the wait at once.
TEST_F(SilentLogoutTest, SigtermEndsTheExitsLogoutAtOnce) {
  const bool shown = exitWithTheKeyboard();
  ASSERT_GT(wizard_, 0);
  ::kill(wizard_, SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  EXPECT_EQ(WizardRun::finishWithin(wizard_, std::chrono::seconds(30)), 0);
  EXPECT_TRUE(shown) << peer_.log();
  // Well before the logout's own limit of 5 s would have ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::milliseconds(3000));
}

#endif

// The first start on a name that is no UTF-8 (a double-click on it with no wizard running): the
// toolkit, given such an argument, stopped the start with a message box nobody saw, and every
// later start found a wizard that never answered.
TEST_F(PeerWizardTest, AFirstStartOnANameThatIsNoUtf8SearchesIt) {
  const WizardRun& run = *run_;
  const std::string name = "caf\xE9.txt";
  writePeaks(run.folder() + "/" + name);
  const pid_t wizard = run.start({kBin + "/ParvexWizard", run.folder() + "/" + name});
  ASSERT_GT(wizard, 0);
  const bool searched = waitFor([&run] { return countOf(readFile(run.opened()), "\n") >= 1; }, std::chrono::seconds(120));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  EXPECT_TRUE(searched) << readFile(run.errors());
  EXPECT_NE(peer_.log().find("caf"), std::string::npos);
}

// "Open with" on ten files at once, with no wizard running: one start becomes the wizard, the
// other nine wait for it and hand their files over; every file is searched in turn, one of them
// named in Latin-1 (valid on Linux, no UTF-8), and every start ends with success.
TEST_F(PeerWizardTest, TenFilesOpenedTogetherAreAllSearchedWhateverTheirNames) {
  const WizardRun& run = *run_;
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.push_back(i == 3 ? std::string("caf\xE9-3.txt") : "peaks-" + std::to_string(i) + ".txt");
    writePeaks(run.folder() + "/" + names.back());
  }
  std::vector<pid_t> starts;
  for (const std::string& name : names) starts.push_back(run.start({kBin + "/ParvexWizard", run.folder() + "/" + name}));
  // Nine starts end once their files are handed over; the one left runs the wizard.
  std::vector<int> status(starts.size(), -1);
  std::size_t ended = 0;
  waitFor(
      [&] {
        for (std::size_t i = 0; i < starts.size(); ++i) {
          int raw = 0;
          if (status[i] != -1 || ::waitpid(starts[i], &raw, WNOHANG) != starts[i]) continue;
          status[i] = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
          ++ended;
        }
        return ended >= starts.size() - 1;
      },
      std::chrono::seconds(90));
  // The waits add up to less than the test's own time limit, so that a failure reports itself.
  const bool searched = waitFor([&run] { return countOf(readFile(run.opened()), "\n") >= 10; }, std::chrono::seconds(120));
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (status[i] != -1) continue;
    ::kill(starts[i], SIGTERM);
    status[i] = WizardRun::finishWithin(starts[i], std::chrono::seconds(60));
  }
  EXPECT_EQ(status, std::vector<int>(starts.size(), 0)) << readFile(run.errors());
  EXPECT_TRUE(searched) << readFile(run.errors());
  const std::string log = peer_.log();
  EXPECT_EQ(countOf(log, "\nMIME "), 10u);
  for (int i = 0; i < 10; ++i) {
    const std::string tail = i == 3 ? "-3.txt submitted from Parvex Wizard on " : names[i] + " submitted from Parvex Wizard on ";
    EXPECT_NE(log.find(tail), std::string::npos) << names[i];
  }
}

#ifdef HALVORN_HAVE_X11
// A named pipe handed over (the engine refuses it, then it was read as text on the window's
// thread and froze the wizard for good) is refused at once with the job's message, and so is
// a one-line text file that holds no peak (a line of dots, once sent as the peak 0): the
// wizard answers, Escape closes each job's dialog as its button does, nothing is searched,
// and SIGTERM ends the wizard.
TEST_F(KeyboardWizardTest, ANamedPipeOrALineWithoutAPeakIsRefusedAndTheWizardAnswers) {
  const WizardRun& run = *run_;
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  waitFor([&] { return std::filesystem::exists(run.handOverSocket()) && keyboard_->find("Parvex Wizard", false); },
          std::chrono::seconds(60));
  const std::string pipe = run.folder() + "/run.mzXML";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string dots = run.folder() + "/dots.txt";
  std::ofstream(dots) << std::string(8 << 20, '.');
  EXPECT_EQ(run.run({kBin + "/ParvexWizard", pipe}), 0);
  EXPECT_EQ(run.run({kBin + "/ParvexWizard", dots}), 0);
  // Each job's dialog (titled with its path) shows its error; Escape closes it.
  struct Refusal {
    std::string path;
    std::string message;
  };
  std::vector<bool> refused;
  for (const Refusal& refusal : {Refusal{pipe, ":ERR:Error: Can't open datasource"}, Refusal{dots, ":ERR:Error: Unknown file format"}}) {
    Window job = 0;
    const bool shown = waitFor(
        [&] {
          const std::string errors = readFile(run.errors());
          const std::size_t opening = errors.find("Opening Datasource:" + refusal.path);
          if (opening == std::string::npos || errors.find(refusal.message, opening) == std::string::npos) return false;
          return (job = keyboard_->find(refusal.path, true)) != 0 || (job = keyboard_->find(refusal.path, false)) != 0;
        },
        std::chrono::seconds(60));
    refused.push_back(shown);
    bool closed = false;
    for (int tries = 0; shown && !closed && tries < 30; ++tries) {
      keyboard_->press(job, XK_Escape, false);
      closed = waitFor([&] { return keyboard_->find(refusal.path, true) == 0 && keyboard_->find(refusal.path, false) == 0; },
                       std::chrono::seconds(2));
    }
  }
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(30)), 0);
  EXPECT_EQ(refused, std::vector<bool>({true, true})) << readFile(run.errors());
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 0u) << "nothing is searched";
  ::unlink(pipe.c_str());
}
#endif

// The server sends a search page of 5,000 warning lines while the wizard's standard error is a
// pipe that nobody reads: the copy of the log there never blocks the wizard, whose search
// ends and opens its result page, and SIGTERM ends it.
class WarningFloodTest : public PeerWizardTest {
 protected:
  std::string serverFolder() const override { return "open_warnflood"; }
};

TEST_F(WarningFloodTest, AStandardErrorThatNobodyReadsNeverHoldsTheWizardUp) {
  const WizardRun& run = *run_;
  int unread[2];
  ASSERT_EQ(::pipe2(unread, O_CLOEXEC), 0);
  const pid_t wizard = run.start({kBin + "/ParvexWizard"}, unread[1]);
  ::close(unread[1]);
  ASSERT_GT(wizard, 0);
  const auto [handedOver, opened] = handOverAPeakList();
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(30)), 0);
  ::close(unread[0]);
  EXPECT_EQ(handedOver, 0);
  EXPECT_TRUE(opened);
  EXPECT_GE(countOf(peer_.log(), "\nMIME "), 1u);
}

// An mzXML file named in Latin-1, and one in a folder so named (names Linux allows, no UTF-8),
// are searched from the command line and from a second start, as a UTF-8 name is; a start on
// such a name that does not exist is told with the reason and the path as a person reads it,
// never as a format that no reader knows.
TEST_F(PeerWizardTest, AnMzXmlNamedInLatin1IsSearchedFromEveryStart) {
  const WizardRun& run = *run_;
  const std::string sample = std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML";
  const std::string latin1 = run.folder() + "/caf\xE9.mzXML";
  const std::string folder = run.folder() + "/dossier-\xE9t\xE9";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(sample, latin1);
  std::filesystem::copy_file(sample, folder + "/run.mzXML");
  const auto searched = [&run](std::size_t count) {
    return waitFor([&] { return countOf(readFile(run.opened()), "\n") >= count; }, std::chrono::seconds(120));
  };
  const pid_t wizard = run.start({kBin + "/ParvexWizard", latin1});
  ASSERT_GT(wizard, 0);
  const bool first = searched(1);
  const int second = first ? run.run({kBin + "/ParvexWizard", folder + "/run.mzXML"}) : -1;
  const bool both = second == 0 && searched(2);
  const int third = both ? run.run({kBin + "/ParvexWizard", folder + "/absent-caf\xE9.mzXML"}) : -1;
  const std::string told = ":ERR:Error: File not exist( The file does not exist: " + run.folder() + "/dossier-" +
                           kShownByte + "t" + kShownByte + "/absent-caf" + kShownByte + ".mzXML )";
  const bool refused =
      third == 0 && waitFor([&] { return readFile(run.errors()).find(told) != std::string::npos; }, std::chrono::seconds(60));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  const std::string errors = readFile(run.errors());
  EXPECT_TRUE(first) << errors;
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(both) << errors;
  EXPECT_TRUE(refused) << errors;
  EXPECT_NE(errors.find("Opening Datasource:" + run.folder() + "/caf" + kShownByte + ".mzXML"), std::string::npos);
  EXPECT_EQ(errors.find("Unknown file format"), std::string::npos) << errors;
  const std::string log = peer_.log();
  EXPECT_EQ(countOf(log, "\nMIME "), 2u);
  EXPECT_NE(log.find("run.mzXML submitted from Parvex Wizard on "), std::string::npos) << log;
}

// Started with standard error closed (2>&-), the wizard opens it on /dev/null before anything
// else: the instance lock, opened next, never takes descriptor 2, and the log's copy and the
// toolkit's warnings are never written into the lock file.
TEST_F(PeerWizardTest, AClosedStandardErrorNeverLetsTheLogIntoTheLockFile) {
  const WizardRun& run = *run_;
  const pid_t wizard = run.start({kBin + "/ParvexWizard"}, WizardRun::kClosed);
  ASSERT_GT(wizard, 0);
  const auto [handedOver, opened] = handOverAPeakList();
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  EXPECT_EQ(handedOver, 0);
  EXPECT_TRUE(opened);
  const std::string lock = run.folder() + "/run/halvorn-parvexwizard/instance.lock";
  ASSERT_TRUE(std::filesystem::exists(lock));
  EXPECT_EQ(readFile(lock), "");
}

#ifdef HALVORN_HAVE_X11
// File > Open as a person uses it, with the keyboard, on names Linux allows that are no UTF-8:
// an mzXML file in a folder named in Latin-1, a text list named in Latin-1 and one in a folder
// so named. The folder of the filter (kept in the preferences) holds the one file; Ctrl+N,
// Down and Enter choose it, and it is searched.
TEST_F(KeyboardWizardTest, FileOpenSearchesFilesNamedInLatin1) {
  const WizardRun& run = *run_;
  struct Case {
    std::string folder;
    std::string name;
    int32_t format;
    std::string folderValue;  // where the preferences keep the filter's folder
  };
  const std::vector<Case> cases = {
      {run.folder() + "/dossier-\xE9t\xE9", "run.mzXML", 10, "mzXML"},
      {run.folder() + "/lists", "caf\xE9.txt", 0, "TextFolder"},
      {run.folder() + "/d\xE9", "x.txt", 0, "TextFolder"},
  };
  const int mzXmlFilter = filterIndexOf(run.folder() + "/registry", 10);
  const int textFilter = filterIndexOf(run.folder() + "/registry", 0);
  ASSERT_GT(mzXmlFilter, 0);
  ASSERT_GT(textFilter, 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(c.folder);
    if (c.format == 10) {
      std::filesystem::copy_file(std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML", c.folder + "/" + c.name);
    } else {
      writePeaks(c.folder + "/" + c.name);
    }
    const int filter = c.format == 10 ? mzXmlFilter : textFilter;
    ASSERT_EQ(run.run({kBin + "/wizardprofile", "set", "Settings", "LastOpen", std::to_string(filter)}), 0);
    ASSERT_EQ(run.run({kBin + "/wizardprofile", "set", "Settings", c.folderValue, c.folder}), 0);
    const pid_t wizard = run.start({kBin + "/ParvexWizard"});
    ASSERT_GT(wizard, 0);
    const bool shown = showFileOpen();
    const bool chosen = shown && chooseTheFirstEntry();
    const bool opened =
        chosen && waitFor([&] { return countOf(readFile(run.opened()), "\n") >= i + 1; }, std::chrono::seconds(120));
    ::kill(wizard, SIGTERM);
    EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
    ASSERT_TRUE(shown) << "Ctrl+N showed no File Open dialog";
    ASSERT_TRUE(chosen) << "Down and Enter chose no file";
    ASSERT_TRUE(opened) << readFile(run.errors());
  }
  const std::string errors = readFile(run.errors());
  EXPECT_NE(errors.find("Opening Datasource:" + run.folder() + "/lists/caf" + kShownByte + ".txt"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Opening Datasource:" + run.folder() + "/d" + kShownByte + "/x.txt"), std::string::npos);
  EXPECT_EQ(errors.find("File not exist"), std::string::npos);
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 3u);
}

// "Open with" on more files than the queue holds, while the preferences are open (so that every
// file waits): the files past the queue of 64 are refused, their starts end with failure, and
// the wizard names them in a box the user sees (a name in Latin-1 as a person reads it), one box
// after the other; SIGTERM ends the wizard.
TEST_F(KeyboardWizardTest, FilesRefusedPastTheQueueAreNamedInABox) {
  const WizardRun& run = *run_;
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const Window sheet = openPreferences();
  std::vector<int> taken;
  for (int i = 0; sheet != 0 && i < 64; ++i)
    taken.push_back(run.run({kBin + "/ParvexWizard", run.folder() + "/waiting-" + std::to_string(i) + ".txt"}));
  const std::vector<std::string> refusedNames = {"caf\xE9-refused.txt", "refused-2.txt"};
  std::vector<int> refused;
  for (const std::string& name : refusedNames)
    if (sheet != 0) refused.push_back(run.run({kBin + "/ParvexWizard", run.folder() + "/" + name}));
  // The box of the first, with its name as the log keeps the box's text; Enter answers it, and
  // the second follows in it or in the next box.
  const auto told = [&run](const std::string& shown) {
    const std::string errors = readFile(run.errors());
    for (std::size_t at = errors.find(":WNG:Not searched, 64 files wait already:"); at != std::string::npos;
         at = errors.find(":WNG:Not searched, 64 files wait already:", at + 1)) {
      if (errors.substr(at, errors.find('\n', at) - at).find(";" + shown) != std::string::npos) return true;
    }
    return false;
  };
  Window box = 0;
  const bool first = sheet != 0 && waitFor([&] {
    return told("caf" + kShownByte + "-refused.txt") && (box = keyboard_->find("Parvex Wizard", true)) != 0;
  }, std::chrono::seconds(60));
  for (int tries = 0; box != 0 && !told("refused-2.txt") && tries < 30; ++tries) {
    keyboard_->press(box, XK_Return, false);
    waitFor([&] { return told("refused-2.txt"); }, std::chrono::seconds(2));
    box = keyboard_->find("Parvex Wizard", true);
  }
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  ASSERT_NE(sheet, 0u) << "Alt+O, P showed no preferences sheet";
  EXPECT_EQ(taken, std::vector<int>(64, 0));
  EXPECT_EQ(refused, std::vector<int>({1, 1}));
  EXPECT_TRUE(first) << readFile(run.errors());
  EXPECT_TRUE(told("refused-2.txt")) << readFile(run.errors());
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 0u);
}
#endif

}  // namespace
