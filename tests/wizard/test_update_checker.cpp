// The update check: its settings in the application profile, when a check is due, the request
// and the readings of the reply, and the dialog of the update check.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "../peers/peer_process.h"
#include "preferences/application_profile.h"
#include "app/check_update_dialog.h"
#include "preferences/maker_addresses.h"
#include "pal/code_cvt.h"
#include "preferences/profile_store.h"
#include "app/program_version.h"
#include "scripted_ui.h"
#include "test_folder.h"
#include "app/update_checker.h"

using namespace wizard;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";
// Seconds in a day. The tests write moments as offsets from a midnight, so kMarch10 + 5 * kDay is
// 2026-03-15 00:00.
constexpr int64_t kDay = 86400;
// 2026-03-10 00:00 and 2025-07-04 00:00 as seconds since 1970.
constexpr int64_t kMarch10 = 1773100800;
constexpr int64_t kJuly4 = 1751587200;

// Stands in for the real clock, so that due dates and stored dates come out the same on every run.
// Tests move nowValue while a checker already exists and expect it to see the new time.
class FixedClock : public ProgramClock {
 public:
  std::time_t nowValue = kMarch10;
  // 13:00 instead of midnight, because a last check taken from the program file is expected to be
  // kJuly4 exactly: the time of day has to be dropped on the way.
  std::time_t fileTime = kJuly4 + 13 * 3600;  // in the afternoon
  std::time_t now() const override { return nowValue; }
  bool programFileTime(std::time_t& out) const override {
    out = fileTime;
    return true;
  }
};

class UpdateCheckerTest : public ::testing::Test {
 protected:
  ApplicationProfile profile;
  FixedClock clock;
  // For tests that build a checker but send no request. Port 1 of the loopback address keeps a
  // stray check away from any real server.
  std::wstring updateServer = L"http://127.0.0.1:1";

  // The members are built before this runs, so the profile object exists before its test folder
  // does; tests touch its entries only afterwards. The expected midnights are UTC values, hence
  // the fixed time zone, which tzset() must be called to apply.
  void SetUp() override {
    makeTestFolderWithRegistry("wizard_update");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  std::wstring stored(const wchar_t* name) const { return profile.getString(L"Update", name, L"<none>"); }
};

}  // namespace

// Three outcomes for the stored date: a real day-month-year date is used, a missing, empty or
// impossible one (31 February) falls back to the day of the program file, and text that is no date
// at all gives kZeroDate.
TEST_F(UpdateCheckerTest, LastCheckIsReadFromTheProfileOrTheProgramFile) {
  const struct {
    const wchar_t* value;  // null: missing
    int64_t lastCheck;
  } cases[] = {
      {nullptr, kJuly4},
      {L"31-02-2007", kJuly4},
      {L"10-03-2026", kMarch10},
      {L"garbage", UpdateChecker::kZeroDate},
      {L"", kJuly4},
  };
  // The profile outlives each round, so the case with the missing entry must stay first: once a
  // later round has written LastCheck, it is no longer missing.
  for (const auto& c : cases) {
    if (c.value != nullptr) profile.writeString(L"Update", L"LastCheck", c.value);
    UpdateChecker checker(profile, L"Wizard", clock, updateServer);
    EXPECT_EQ(checker.lastCheck(), c.lastCheck) << (c.value ? PAL::toUtf8(c.value) : "missing");
    EXPECT_EQ(checker.interval(), L"1 month");
    EXPECT_FALSE(checker.background());
    EXPECT_EQ(checker.programVersion(), programVersion());
  }
  // Written again because the last round of the loop left a different value. With the zero date as
  // last check, the default interval of one month has long passed, so a check is due.
  profile.writeString(L"Update", L"LastCheck", L"garbage");
  UpdateChecker checker(profile, L"Wizard", clock, updateServer);
  EXPECT_TRUE(checker.isDue());
}

// The limit itself is not yet due: with a month counted as 30 days, 30 * kDay gives false and one
// second more gives true. Never stays false even after 5000 days.
TEST_F(UpdateCheckerTest, DueAfterTheIntervalHasPassed) {
  // Written once for all rounds: each new checker reads this date again and only the interval and
  // the clock change, so asking isDue() must not move the stored date.
  profile.writeString(L"Update", L"LastCheck", L"10-03-2026");
  const struct {
    const wchar_t* interval;
    int64_t after;
    bool due;
  } cases[] = {
      {L"1 month", 30 * kDay, false}, {L"1 month", 30 * kDay + 1, true}, {L"1 day", kDay + 1, true},
      {L"3 days", 3 * kDay, false},   {L"10 days", 11 * kDay, true},     {L"3 months", 91 * kDay + 1, true},
      {L"Never", 5000 * kDay, false},
  };
  for (const auto& c : cases) {
    profile.writeString(L"Update", L"Interval", c.interval);
    clock.nowValue = kMarch10 + c.after;
    UpdateChecker checker(profile, L"Wizard", clock, updateServer);
    EXPECT_EQ(checker.isDue(), c.due) << PAL::toUtf8(c.interval) << " " << c.after;
  }
}

// An interval outside the known choices is replaced, not kept. The entry is read back after the
// checker's block has closed, so it shows what remains in the profile once the checker is gone.
TEST_F(UpdateCheckerTest, UnknownIntervalBecomesOneMonthAndIsSavedSo) {
  profile.writeString(L"Update", L"Interval", L"2 weeks");
  profile.writeInt(L"Update", L"BackGround", 1);
  {
    UpdateChecker checker(profile, L"Wizard", clock, updateServer);
    EXPECT_TRUE(checker.background());
    checker.isDue();
    EXPECT_EQ(checker.interval(), L"1 month");
  }
  EXPECT_EQ(stored(L"Interval"), L"1 month");
  EXPECT_EQ(profile.getInt(L"Update", L"BackGround", -1), 1);
  // No date was stored beforehand, so the day of the program file is saved as the last check,
  // written day first.
  EXPECT_EQ(stored(L"LastCheck"), L"04-07-2025");
}

TEST_F(UpdateCheckerTest, CheckAsksTheUpdateServerAndReadsItsReply) {
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  ASSERT_NE(peer.port(), 0);
  const struct {
    // Folder on the peer that selects the reply. A reply can count as an answer and still offer no
    // address, which is why answered and updateUrl are separate columns.
    const char* words;
    bool answered;
    const wchar_t* updateUrl;
  } cases[] = {{"upd0", true, L""}, {"updhttp", true, L"http://x/y"}, {"updhttps", true, L""}, {"updempty", false, L""}};
  for (const auto& c : cases) {
    // The extra hour tells a fresh check from a stored one. The profile keeps only the day, so a
    // later checker starts at 15 March 00:00; only a successful check brings lastCheck() to 01:00.
    // For updempty it therefore has to differ from the clock.
    clock.nowValue = kMarch10 + 5 * kDay + 3600;
    UpdateChecker checker(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/" + c.words));
    EXPECT_EQ(checker.checkNow(), c.answered) << c.words;
    EXPECT_EQ(checker.updateUrl(), c.updateUrl) << c.words;
    EXPECT_EQ(checker.lastCheck() == clock.nowValue, c.answered) << c.words;
    if (c.answered) {
      EXPECT_EQ(stored(L"LastCheck"), L"15-03-2026");
    }
    // checkNow() stands on the left so that it runs in every round: the same checker must be able
    // to ask again, and must succeed again where it was answered before.
    EXPECT_TRUE(checker.checkNow() || !c.answered);
  }
  const std::string log = peer.log();
  // The name given as Wizard is expected in lower case in the query, while the two User-Agent
  // values checked below differ just in their capital letter.
  const std::string request = "GET /upd0/cgi/update_avail?prod=wizard&ver=" + PAL::toUtf8(programVersion()) + " HTTP/1.1";
  EXPECT_EQ(wiztest::requestHeader(log, request, "User-Agent", 0), "Wizard") << log;
  EXPECT_EQ(wiztest::requestHeader(log, request, "User-Agent", 1), "wizard") << log;
}

// A reply that breaks off is no answer: the check fails with the error's text and keeps the
// last check and its stored date, and offers no address. A reply longer than the one block
// the check reads is still an answer.
TEST_F(UpdateCheckerTest, BrokenReplyIsAFailedCheckThatChangesNothingElse) {
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  ASSERT_NE(peer.port(), 0);
  // Exactly midnight this time. The next checker reads its last check back from the stored day,
  // and only a midnight survives that unchanged, so it can be compared with the value saved in
  // checked.
  clock.nowValue = kMarch10 + 5 * kDay;
  UpdateChecker checker(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/updhttp"));
  ASSERT_TRUE(checker.checkNow());
  ASSERT_EQ(checker.updateUrl(), L"http://x/y");
  const int64_t checked = checker.lastCheck();

  // Three days later, so a failed check that wrongly stored its date would show 18-03-2026 instead
  // of 15-03-2026.
  clock.nowValue += 3 * kDay;
  UpdateChecker cut(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/updcut"));
  EXPECT_FALSE(cut.checkNow());
  EXPECT_EQ(cut.errorText(), L"Updates server unavailable (12031)");
  EXPECT_EQ(cut.updateUrl(), L"");
  EXPECT_EQ(cut.lastCheck(), checked);
  EXPECT_EQ(stored(L"LastCheck"), L"15-03-2026");

  UpdateChecker longer(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/updlong"));
  EXPECT_TRUE(longer.checkNow());
  EXPECT_EQ(longer.updateUrl().size(), 2000u);
  EXPECT_EQ(stored(L"LastCheck"), L"18-03-2026");
}

TEST_F(UpdateCheckerTest, UnreachableServerIsAFailureWithItsText) {
  UpdateChecker checker(profile, L"Wizard", clock, L"http://127.0.0.1:1");
  // Taken before the attempt; it is the day of the program file, well before the clock's March
  // date, so a failure that moved it would be noticed.
  const int64_t before = checker.lastCheck();
  EXPECT_FALSE(checker.checkNow());
  EXPECT_EQ(checker.errorText(), L"Updates server unavailable (12029)");
  EXPECT_EQ(checker.lastCheck(), before);
}

TEST_F(UpdateCheckerTest, DialogStoresTheChoicesAndChecksOrPostpones) {
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  ASSERT_NE(peer.port(), 0);
  wiztest::ScriptedDesktop desktop;
  const WizardContext context = desktop.context();
  UpdateChecker checker(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/updhttp"));

  CheckUpdateDialog dialog(checker, context);
  dialog.open();
  EXPECT_EQ(dialog.caption(), L"Parvex Wizard ");
  ASSERT_EQ(dialog.control(CheckUpdateDialog::kInterval).items.size(), 6u);
  // Entry 3 is preselected because a fresh profile gives 1 month. Choosing entry 0 below must
  // arrive in the checker as 1 day.
  EXPECT_EQ(dialog.control(CheckUpdateDialog::kInterval).selection, 3);
  dialog.control(CheckUpdateDialog::kInterval).selection = 0;
  dialog.setChecked(CheckUpdateDialog::kBackground, true);
  dialog.click(CheckUpdateDialog::kCheckNow);
  EXPECT_EQ(dialog.result(), plat::ui::kResultOk);
  EXPECT_EQ(checker.interval(), L"1 day");
  EXPECT_TRUE(checker.background());
  EXPECT_EQ(desktop.browser.opened, std::vector<std::wstring>{L"http://x/y"});

  UpdateChecker none(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/upd0"));
  CheckUpdateDialog noUpdate(none, context);
  noUpdate.open();
  noUpdate.click(CheckUpdateDialog::kCheckNow);
  // The desktop is shared by all three dialogs, so a count of one also shows that the first dialog
  // opened the browser without any message.
  ASSERT_EQ(desktop.messages.shown.size(), 1u);
  EXPECT_EQ(desktop.messages.shown[0].text, L"No Parvex Wizard update is available");

  UpdateChecker unreachable(profile, L"Wizard", clock, L"http://127.0.0.1:1");
  CheckUpdateDialog failing(unreachable, context);
  failing.open();
  failing.click(CheckUpdateDialog::kCheckNow);
  // A failed check leaves the dialog open, so the user can still choose to be reminded later.
  EXPECT_FALSE(failing.ended());
  EXPECT_EQ(desktop.messages.shown.back().text, L"Updates server unavailable (12029)");
  // The successful checks above stored 10 March, which reads back as the clock's present value.
  // Moving on by seven seconds makes the next comparison hold only if Remind Later really sets the
  // last check to now.
  clock.nowValue += 7;
  failing.click(CheckUpdateDialog::kRemindLater);
  EXPECT_TRUE(failing.ended());
  EXPECT_EQ(unreachable.lastCheck(), clock.nowValue);
}

// With a main window the check runs on a worker under the wait dialog, so the windows stay
// responsive; Cancel (or the program ending, which cancels the dialog) ends the check at once.
TEST_F(UpdateCheckerTest, CheckRunsUnderTheWaitDialogAndCancelEndsIt) {
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  ASSERT_NE(peer.port(), 0);
  wiztest::ScriptedDesktop desktop;
  const WizardContext context = desktop.context();
  UpdateChecker answering(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/updhttp"));
  EXPECT_TRUE(answering.checkNow(&context.ui));
  EXPECT_EQ(answering.updateUrl(), L"http://x/y");
  EXPECT_EQ(desktop.dialogs.count(RequestProgressDialog::kTemplateId), 1);

  // Installed only after the first check, which has to run to its end under the same dialog
  // template.
  desktop.dialogs.scripts[RequestProgressDialog::kTemplateId] = [](plat::ui::DialogModel& dialog) { dialog.pressEscape(); };
  UpdateChecker trickling(profile, L"Wizard", clock, PAL::fromUtf8(peer.baseUrl() + "/trickle"));
  const int64_t before = trickling.lastCheck();
  // Measured with the steady clock because the fixture's clock stands still unless a test moves
  // it.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(trickling.checkNow(&context.ui));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(trickling.lastCheck(), before);
  EXPECT_FALSE(trickling.errorText().empty());
}

TEST_F(UpdateCheckerTest, ProfileStoreKeepsIntegersAsTextAndAddressesHaveDefaults) {
  const ProfileStore store(profile);
  EXPECT_TRUE(store.writeInt(L"MainFrame", L"Top", -12));
  EXPECT_EQ(profile.getString(L"MainFrame", L"Top", L""), L"-12");
  EXPECT_EQ(store.readInt(L"MainFrame", L"Top", 5), -12);
  EXPECT_EQ(store.readInt(L"MainFrame", L"Left", 5), 5);
  // An entry that exists but is empty counts as missing for an integer, so the default 5 is
  // returned and not 0.
  store.writeString(L"MainFrame", L"Left", L"");
  EXPECT_EQ(store.readInt(L"MainFrame", L"Left", 5), 5);
  EXPECT_EQ(store.readString(L"Settings", L"LastOpen", L"x"), L"x");

  const MakerAddresses defaults = MakerAddresses::load(profile);
  EXPECT_EQ(defaults.defaultServerUrl, L"http://www.parvex.example/cgi");
  EXPECT_EQ(defaults.defaultServerHost, L"www.parvex.example");
  EXPECT_EQ(defaults.updateServer, L"http://www.parvex.example");
  // load() reads the profile at each call, so a stored address replaces the default from the next
  // load on.
  profile.writeString(L"Addresses", L"UpdateServer", L"http://127.0.0.1:9");
  EXPECT_EQ(MakerAddresses::load(profile).updateServer, L"http://127.0.0.1:9");
}
