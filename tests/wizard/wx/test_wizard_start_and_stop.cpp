// The ParvexWizard program under Xvfb, driven as a person drives it (keys through XTEST, real
// signals to the real processes): SIGTERM ends it whatever stack of its dialogs is open; a
// second start that gave up waiting for a stopped wizard never has its file searched once the
// wizard runs again; a start while the wizard shows the crash notice of a former run is taken
// at once and its file searched once the notice is answered.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/crash_handler.h"
#include "wizard_run.h"
#include "xvfb_display.h"
#ifdef HALVORN_HAVE_X11
#include "keyboard_wizard_test.h"
#endif

namespace {

using namespace wiztest;

#ifdef HALVORN_HAVE_X11
// The wizard with a keyboard on its display.
class WizardKeysTest : public WizardWithKeyboard {};

// Help > About (Alt+H, A) opens the preferences sheet on its About page; there "Update Wizard"
// (Alt+U) opens the update dialog over the sheet, and, with the parameter, "Check for updates
// now" (Enter) a box over that (no update server answers). SIGTERM then ends the wizard; it used
// to close every window and go on for good, its user-interface thread in the sheet's loop.
class DialogStackTest : public WizardWithKeyboard, public ::testing::WithParamInterface<bool> {};

TEST_P(DialogStackTest, SigtermEndsTheWizardUnderItsStackOfDialogs) {
  const bool withBox = GetParam();
  // Nothing listens on port 9: a check for updates fails at once with a box.
  ASSERT_EQ(run_->run({kBin + "/wizardprofile", "set", "Addresses", "UpdateServer", "http://127.0.0.1:9"}), 0);
  const pid_t wizard = run_->start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const Window sheet = pressUntilShown(mainWindow(), XK_Alt_L, XK_h, XK_a, "Parvex Wizard - Preferences");
  const Window update = pressUntilShown(sheet, XK_Alt_L, XK_u, 0, "Parvex Wizard ");
  const Window box = withBox ? pressUntilShown(update, 0, XK_Return, 0, "Parvex Wizard") : 0;
  ::kill(wizard, SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  const int status = WizardRun::finishWithin(wizard, std::chrono::seconds(30));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
  EXPECT_NE(sheet, 0u) << "Alt+H, A showed no sheet";
  EXPECT_NE(update, 0u) << "Alt+U showed no update dialog";
  if (withBox) EXPECT_NE(box, 0u) << "Enter showed no box";
  EXPECT_EQ(status, 0) << "the wizard was still running 30 s after SIGTERM";
  std::printf("the wizard ended %lld ms after SIGTERM\n", static_cast<long long>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(Stacks, DialogStackTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "UpdateDialogAndBoxOverTheSheet" : "UpdateDialogOverTheSheet");
                         });

// A crash notice left by a former run is shown at the start, the report's path in it even when
// that is no UTF-8 (a home folder named in Latin-1); a second start meanwhile (a
// double-click on a file) is taken at once, not after a minute's wait for a wizard that did not
// listen yet, and its file is searched once the notice is answered with Enter.
TEST_F(WizardKeysTest, AStartWhileTheCrashNoticeShowsIsTakenAndSearchedAfterIt) {
  const WizardRun& run = *run_;
  const std::string crashFolder = run.folder() + "/cache/halvorn";
  ASSERT_EQ(::mkdir(crashFolder.c_str(), 0700), 0);
  const std::string notice = crashFolder + "/" + wizard::CrashHandler::kProgramName + ".crash";
  std::ofstream(notice) << wizard::CrashHandler::kUserMessage << " A crash dump file has been saved in '" << run.folder()
                        << "/caf\xE9/ParvexWizard.dmp'\n";
  const std::string peaks = run.folder() + "/peaks.txt";
  writePeaks(peaks);

  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  Window box = 0;
  const bool shown = waitFor([&] { return (box = keyboard_->find(wizard::CrashHandler::kProgramName, true)) != 0 ||
                                          (box = keyboard_->find(wizard::CrashHandler::kProgramName, false)) != 0; },
                             std::chrono::seconds(60));
  const pid_t second = run.start({kBin + "/ParvexWizard", peaks});
  ASSERT_GT(second, 0);
  // Far less than the minute a start waits for a wizard that does not listen yet.
  const int handedOver = WizardRun::finishWithin(second, std::chrono::seconds(30));
  bool answered = false;
  for (int tries = 0; box != 0 && !answered && tries < 30; ++tries) {
    keyboard_->press(box, XK_Return, false);
    answered = waitFor([&] { return keyboard_->find(wizard::CrashHandler::kProgramName, true) == 0 &&
                                    keyboard_->find(wizard::CrashHandler::kProgramName, false) == 0; },
                       std::chrono::seconds(2));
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

}  // namespace
