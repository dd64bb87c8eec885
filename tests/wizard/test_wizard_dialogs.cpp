// The wizard's small dialogs as models: the request progress dialog, the login dialog and the
// text entry.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../peers/peer_process.h"
#include "server/login_dialog.h"
#include "pal/code_cvt.h"
#include "server/request_progress_dialog.h"
#include "scripted_ui.h"
#include "server/server_session.h"
#include "preferences/text_entry_dialog.h"
#include "job/result_address_dialog.h"

using namespace wizard;
using plat::ui::kIdCancel;
using plat::ui::kIdOk;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";

// Drives the request dialog by hand: the tests call tick() with a timer's id in place of waiting
// for time to pass, and so decide the order of events themselves. Only the worker's request to the
// peer takes real time.
class ProgressDialogTest : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  wiztest::ScriptedDesktop desktop;
  // Made from desktop, so it must be declared after it: members are built in the order of their
  // declaration.
  WizardContext context = desktop.context();
  // Held by shared pointer because requests share it with the fixture and may outlive the
  // fixture's own hold on it. Tests set the timeout here; the address fetched comes from url()
  // instead.
  std::shared_ptr<ServerEntry> entry = std::make_shared<ServerEntry>(L"http://127.0.0.1/cgi");

  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a peer.
    ASSERT_NE(peer.port(), 0);
    entry->setAccessMode(0);
  }
  std::wstring url(const std::string& path) const { return PAL::fromUtf8(peer.baseUrl() + path); }
  std::shared_ptr<HttpGetRequest> request() const { return std::make_shared<HttpGetRequest>(entry, context.log); }
};

// Waits (at most 30 s) until the log holds `text`.
bool logShows(const ApplicationLog& log, const std::wstring& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The text is looked for before the deadline is checked, so a line that arrives in time is never
  // reported as missing.
  while (log.text().find(text) == std::wstring::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

// Timer order of a quick request: the start timer arms the show timer, the worker finishes, and
// the poll timer collects the reply and ends the dialog with OK before the show timer has fired.
TEST_F(ProgressDialogTest, QuickRequestNeverShowsTheDialog) {
  RequestProgressDialog dialog(context);
  dialog.setRequest(request(), L"status", url("/cgi/get_params.pl?Show=PV_ENZYMES"), L"", L"");
  dialog.open();
  EXPECT_FALSE(dialog.visible());
  EXPECT_EQ(dialog.text(RequestProgressDialog::kStatusLine), L"status");
  dialog.tick(RequestProgressDialog::kStartTimer);
  EXPECT_TRUE(dialog.timerActive(RequestProgressDialog::kShowTimer));
  // Waiting for the worker first makes the single poll tick below certain to find a finished
  // request.
  ASSERT_TRUE(dialog.waitForWorker(std::chrono::seconds(30)));
  dialog.tick(RequestProgressDialog::kPollTimer);
  EXPECT_EQ(dialog.result(), kIdOk);
  dialog.tick(RequestProgressDialog::kShowTimer);  // stopped with the others
  EXPECT_FALSE(dialog.visible());
  EXPECT_NE(dialog.reply().find(L"Title:Trypsin"), std::wstring::npos);
  EXPECT_EQ(dialog.downloadResult(), S_OK);
}

// The request is no slower than the one before; ticking the show timer ahead of the poll timer is
// what makes it count as slow. The show timer works once and is then stopped.
TEST_F(ProgressDialogTest, SlowRequestShowsTheDialogAfterItsTimer) {
  RequestProgressDialog dialog(context);
  dialog.setRequest(request(), L"status", url("/cgi/get_params.pl?Show=PV_ENZYMES"), L"", L"");
  dialog.open();
  dialog.tick(RequestProgressDialog::kStartTimer);
  dialog.tick(RequestProgressDialog::kShowTimer);
  EXPECT_TRUE(dialog.visible());
  EXPECT_FALSE(dialog.timerActive(RequestProgressDialog::kShowTimer));
  ASSERT_TRUE(dialog.waitForWorker(std::chrono::seconds(30)));
  dialog.tick(RequestProgressDialog::kPollTimer);
  EXPECT_TRUE(dialog.ended());
}

// The range starts at twice the timeout, 2 * 60 = 120, and grows by half when the count passes it:
// tick 121 makes it 180 and tick 181 makes it 270. The position runs one behind the ticks, 119
// after 120 of them.
TEST_F(ProgressDialogTest, ProgressRangeGrowsByHalfWhenTheSecondsPassIt) {
  entry->setTimeoutSeconds(60);
  RequestProgressDialog dialog(context);
  dialog.setRequest(request(), L"", url("/cgi/x"), L"", L"");
  dialog.open();
  // A reference, so each check below reads the bar's present state and not a copy from the time of
  // opening.
  const plat::ui::ControlState& bar = dialog.control(RequestProgressDialog::kProgressBar);
  EXPECT_EQ(bar.rangeHigh, 120);
  for (int second = 1; second <= 120; ++second) dialog.tick(RequestProgressDialog::kSecondsTimer);
  EXPECT_EQ(bar.rangeHigh, 120);
  EXPECT_EQ(bar.position, 119);
  dialog.tick(RequestProgressDialog::kSecondsTimer);
  EXPECT_EQ(bar.rangeHigh, 180);
  for (int second = 122; second <= 181; ++second) dialog.tick(RequestProgressDialog::kSecondsTimer);
  EXPECT_EQ(bar.rangeHigh, 270);

  // A timeout of zero would give an empty range; the dialog falls back to 120 instead.
  entry->setTimeoutSeconds(0);
  RequestProgressDialog fallback(context);
  fallback.setRequest(request(), L"", url("/cgi/x"), L"", L"");
  fallback.open();
  EXPECT_EQ(fallback.control(RequestProgressDialog::kProgressBar).rangeHigh, 120);
}

TEST_F(ProgressDialogTest, WithoutAMainWindowTheRequestRunsOnTheCallingThread) {
  // The argument false gives a context without a main window. doModal() then has the reply ready
  // when it returns, and no dialog may reach the desktop.
  const WizardContext early = desktop.context(false);
  RequestProgressDialog dialog(early);
  dialog.setRequest(request(), L"", url("/cgi/get_params.pl?Show=PV_ENZYMES"), L"", L"");
  EXPECT_EQ(dialog.doModal(), kIdOk);
  EXPECT_NE(dialog.reply().find(L"Title:Trypsin"), std::wstring::npos);
  EXPECT_TRUE(desktop.dialogs.shown.empty());
}

TEST_F(ProgressDialogTest, EscapeWhileTheWorkerRunsLeavesItNothingFreed) {
  // The peer stalls on this address, so the short timeout is what lets the abandoned worker finish
  // well within the wait of logShows().
  entry->setTimeoutSeconds(1);
  {
    RequestProgressDialog dialog(context);
    dialog.setRequest(request(), L"", url("/stall/x"), L"", L"");
    dialog.open();
    dialog.tick(RequestProgressDialog::kStartTimer);
    dialog.pressEscape();
    EXPECT_EQ(dialog.result(), kIdCancel);
    EXPECT_TRUE(dialog.reply().empty());
  }
  // The worker ends on its own after the dialog, the request and the entry are gone here.
  entry.reset();
  // The log outlives the dialog and is the one place where the worker's end can still be seen.
  // Waiting here also keeps the peer and the desktop in place until the worker has written its
  // line.
  EXPECT_TRUE(logShows(*context.log, L"Return (\""));
}

TEST_F(ProgressDialogTest, CancelledFetchCountsAsFailure) {
  // Runs when the desktop is asked to show this dialog, so fetchText() is cancelled from inside
  // its own call.
  desktop.dialogs.scripts[RequestProgressDialog::kTemplateId] = [](plat::ui::DialogModel& dialog) {
    dialog.pressEscape();
  };
  const RequestOutcome outcome =
      RequestProgressDialog::fetchText(context, request(), L"", url("/cgi/get_params.pl?Show=PV_ENZYMES"), L"");
  EXPECT_FALSE(outcome.completed);
  EXPECT_TRUE(outcome.failed);
  EXPECT_TRUE(outcome.reply.empty());
}

// One dialog serves both modes by hiding controls and moving the rest. In login mode OK and Cancel
// move up to the row of the Change button, and the dialog ends 10 units below that row.
TEST(LoginDialog, LaysOutBothModes) {
  wiztest::ScriptedDesktop desktop;
  ServerSession session(desktop.context());
  ServerEntry entry(L"http://search.example:8080/cgi");
  entry.setUserName(L"alice");
  entry.setPassword(L"pw");
  LoginDialog dialog(session, entry, LoginDialog::kModeLogin);
  dialog.open();
  EXPECT_EQ(dialog.caption(), L"Parvex Server Login - search.example:8080");
  EXPECT_EQ(dialog.text(kIdOk), L"Login");
  EXPECT_EQ(dialog.text(LoginDialog::kUserName), L"alice");
  EXPECT_EQ(dialog.text(LoginDialog::kPassword), L"pw");
  EXPECT_EQ(dialog.focus(), LoginDialog::kPassword);
  for (int id : {LoginDialog::kNewPassword, LoginDialog::kConfirmation, LoginDialog::kNewPasswordLabel,
                 LoginDialog::kConfirmationLabel})
    EXPECT_FALSE(dialog.isShown(id));
  // Copies, not references: the rectangles of login mode are still needed for comparison after the
  // click on Change has moved the controls.
  const plat::ui::Rect change = dialog.control(LoginDialog::kChange).rect;
  const plat::ui::Rect okInLogin = dialog.control(kIdOk).rect;
  EXPECT_EQ(okInLogin.y, change.y);
  EXPECT_EQ(dialog.control(kIdCancel).rect.y, change.y);
  EXPECT_EQ(dialog.rect().height, change.y + change.height + 10);

  dialog.click(LoginDialog::kChange);
  EXPECT_EQ(dialog.mode(), LoginDialog::kModeChangePassword);
  EXPECT_EQ(dialog.text(kIdOk), L"Change Password");
  EXPECT_EQ(dialog.focus(), LoginDialog::kNewPassword);
  EXPECT_FALSE(dialog.isShown(LoginDialog::kChange));
  EXPECT_TRUE(dialog.isShown(LoginDialog::kConfirmation));
  const int cancelWidth = dialog.control(kIdCancel).rect.width;
  // With Change hidden, OK moves right by the width of Cancel and down below the old row, and the
  // dialog grows to make room for the new password fields.
  EXPECT_EQ(dialog.control(kIdOk).rect.x, okInLogin.x + cancelWidth);
  EXPECT_GT(dialog.control(kIdOk).rect.y, change.y);
  EXPECT_GT(dialog.rect().height, change.y + change.height + 10);
  EXPECT_FALSE(dialog.ended());
}

// Every dialog that waits for its user is named before it is opened: where no one can answer,
// the wizard tells the question by that name without opening it. Their captions were set as
// they opened, and such a question read "the dialog ''".
TEST(WaitingDialogs, AreNamedBeforeTheyOpen) {
  // None of the three dialogs is opened here, so each caption has to be set by its constructor.
  wiztest::ScriptedDesktop desktop;
  ServerSession session(desktop.context());
  ServerEntry entry(L"http://search.example:8080/cgi");
  const LoginDialog login(session, entry, LoginDialog::kModeLogin);
  EXPECT_EQ(login.caption(), L"Parvex Server Login - search.example:8080");
  const TextEntryDialog entryDialog(L"Stop mass", L"Mass", L"");
  EXPECT_EQ(entryDialog.caption(), L"Stop mass");
  const ResultAddressDialog address(L"no browser", L"http://search.example/result");
  EXPECT_FALSE(address.caption().empty());
}

// The state of OK follows every change of the text, in both directions, and not only the first
// input. A click while it is disabled must leave the dialog open.
TEST(TextEntryDialog, OkStaysDisabledWhileTheTextIsEmpty) {
  TextEntryDialog dialog(L"Server", L"Address of the server", L"");
  dialog.open();
  EXPECT_EQ(dialog.caption(), L"Server");
  EXPECT_EQ(dialog.text(TextEntryDialog::kPrompt), L"Address of the server");
  EXPECT_FALSE(dialog.isEnabled(kIdOk));
  dialog.click(kIdOk);
  EXPECT_FALSE(dialog.ended());
  dialog.changeText(TextEntryDialog::kEdit, L"http://h/cgi");
  EXPECT_TRUE(dialog.isEnabled(kIdOk));
  dialog.changeText(TextEntryDialog::kEdit, L"");
  EXPECT_FALSE(dialog.isEnabled(kIdOk));
  dialog.changeText(TextEntryDialog::kEdit, L"x");
  dialog.click(kIdOk);
  EXPECT_EQ(dialog.result(), kIdOk);
  EXPECT_EQ(dialog.answer(), L"x");

  // A text given at the start counts like typed text: OK is enabled on opening, without any
  // change.
  TextEntryDialog filled(L"Stop mass", L"Mass", L"1000.5");
  filled.open();
  EXPECT_TRUE(filled.isEnabled(kIdOk));
  EXPECT_EQ(filled.text(TextEntryDialog::kEdit), L"1000.5");
}
