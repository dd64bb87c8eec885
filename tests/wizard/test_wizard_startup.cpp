// Start-up and shutdown order with a scripted application: no formats, a refused login,
// a parameter failure answered No, success with a command-line file, and the shutdown order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application_log.h"
#include "scripted_ui.h"
#include "app/wizard_startup.h"

namespace {

using namespace wizard;

// Stands in for the application behind WizardStartup, so that the order of start-up and shutdown
// can be checked without a server or an engine. The host notes its actions under short names in
// calls and answers from values the test has set. The message box is scripted as well: it keeps
// what was shown and gives the answers laid down for it. A test sets these up before run or
// shutdown, then compares the result, the calls and the messages.
class ScriptedHost : public StartupHost {
 public:
  std::vector<std::string> calls;
  // Must hold something for a start to get past loading.
  std::vector<int32_t> formats{0, 10};
  std::vector<bool> logins{true};       // one per attempt; the last one stays
  std::vector<bool> parameters{true};   // likewise
  std::vector<bool> pages{true};        // answers of the preference pages, likewise
  // With 0 the run succeeds; with -1 it fails.
  int32_t engineResult = 0;
  std::wstring problem;  // what the preferences' registry said

  void loadPreferences() override { calls.push_back("load"); }
  // One text serves both directions: start-up takes it as a failed load and shutdown as a failed
  // save, until the test clears it.
  std::wstring preferencesProblem() const override { return problem; }
  std::vector<int32_t> supportedFormats() const override { return formats; }
  // Fills in the refusal details on success too, so only the returned answer tells the two apart.
  bool connectSession(bool& refused, std::wstring& serverText, std::wstring& reason) override {
    calls.push_back("connect");
    refused = true;
    serverText = L"http://parvex.test/";
    reason = L"bad password";
    return take(logins, loginIndex_);
  }
  bool openPreferencePage(int page) override {
    calls.push_back("page " + std::to_string(page));
    return take(pages, pageIndex_);
  }
  void copyCredentials() override { calls.push_back("credentials"); }
  bool retrieveParameters() override {
    calls.push_back("parameters");
    return take(parameters, parameterIndex_);
  }
  std::wstring currentServerUrl() const override { return L"http://parvex.test/cgi"; }
  void applyAlwaysOnTop() override { calls.push_back("top"); }
  void postBringToFront(const std::wstring&) override { calls.push_back("104"); }
  void setDropAreaState(int32_t state) override { calls.push_back("state " + std::to_string(state)); }
  int32_t startEngine() override {
    calls.push_back("engine");
    return engineResult;
  }
  void startUpdateChecker() override { calls.push_back("update"); }
  void savePreferences() override { calls.push_back("save"); }
  void releaseInstance() override { calls.push_back("instance"); }
  void logoutSession() override { calls.push_back("logout"); }
  void stopEngine() override { calls.push_back("stop engine"); }

 private:
  // Gives the answers in turn and then repeats the last one: {false, true} gives false, true,
  // true. The list must not be empty, because size() - 1 would wrap round and the index would have
  // no answer behind it.
  static bool take(const std::vector<bool>& answers, std::size_t& index) {
    const bool answer = answers[std::min(index, answers.size() - 1)];
    ++index;
    return answer;
  }
  // Each list has its own position, so a second login does not use up an answer meant for a page.
  // The positions carry on when the same host is run again.
  std::size_t loginIndex_ = 0, pageIndex_ = 0, parameterIndex_ = 0;
};

class WizardStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.log = std::make_shared<ApplicationLog>();
    context.ui.messageBox = &box;
  }
  WizardContext context;
  wiztest::ScriptedMessageBox box;
  ScriptedHost host;
};

TEST_F(WizardStartupTest, NoSupportedFormatEndsBeforeAnyServerRequest) {
  host.formats.clear();
  EXPECT_FALSE(WizardStartup(context, host).run(L""));
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, L"No data sources are supported. Parvex Wizard terminates.");
  // The exact list shows that nothing, not even a connect, follows the load.
  EXPECT_EQ(host.calls, std::vector<std::string>{"load"});
}

TEST_F(WizardStartupTest, RefusedLoginShowsTheReasonThenTheServerPage) {
  host.logins = {false, true};
  EXPECT_TRUE(WizardStartup(context, host).run(L""));
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, L"Login to Parvex Server 'http://parvex.test/' failed with reason 'bad password'");
  // Calls 0 and 1 are load and connect, so the page follows the refusal directly.
  EXPECT_EQ(host.calls[2], "page 109");

  // A fresh host, since the positions of the first have moved on. Its page is answered false,
  // which ends the start without a second connect.
  ScriptedHost cancelling;
  cancelling.logins = {false};
  cancelling.pages = {false};
  EXPECT_FALSE(WizardStartup(context, cancelling).run(L""));
  EXPECT_EQ(cancelling.calls, (std::vector<std::string>{"load", "connect", "page 109"}));
}

TEST_F(WizardStartupTest, ParameterFailureAnsweredNoStillStartsTheEngineThenEnds) {
  host.parameters = {false};
  box.answers = {plat::ui::kAnswerNo};
  EXPECT_FALSE(WizardStartup(context, host).run(L""));
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text,
            L"Error getting parameters from 'http://parvex.test/cgi'. Do you want to setup another Parvex Server?");
  // The false result alone would not show whether the engine was started, so the call is looked
  // up.
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "engine"), host.calls.end());
}

TEST_F(WizardStartupTest, SuccessLogsAndProcessesTheCommandLineFile) {
  EXPECT_TRUE(WizardStartup(context, host).run(L"/data/run.mzXML"));
  // Pins the whole order: credentials are copied after the connect and before the parameters are
  // fetched, and the update checker starts after the engine.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"load", "connect", "credentials", "parameters", "top", "104",
                                                  "state 1", "engine", "update"}));
  EXPECT_NE(context.log->text().find(L":INF:Wizard started\r\n"), std::wstring::npos);
  host.engineResult = -1;
  // Login and parameters still succeed on this second run, so the false result comes from the
  // engine.
  EXPECT_FALSE(WizardStartup(context, host).run(L""));
}

TEST_F(WizardStartupTest, ShutdownSavesThenLogsOutThenStopsTheEngine) {
  WizardStartup(context, host).shutdown();
  // The save comes first, and the session is logged out before the engine is stopped.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"save", "instance", "logout", "stop engine"}));
}

// A profile that cannot be read is told once at start-up, which goes on with the defaults; a
// save that fails is told at shutdown. Both give the registry's own message and log it.
TEST_F(WizardStartupTest, APreferencesProblemIsShownAtStartAndWhenTheSaveFails) {
  host.problem = L"registry hive /home/u/.config/halvorn/registry/HKEY_CURRENT_USER.hive is corrupt: line 7: "
                 L"expected 'key' or 'value'";
  EXPECT_TRUE(WizardStartup(context, host).run(L""));
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, L"Parvex Wizard could not read its preferences and starts with the defaults:\n" + host.problem);
  EXPECT_EQ(box.shown[0].icon, plat::ui::MessageIcon::Warning);
  // Connect still comes right after load, so the warning neither stops the start nor adds a step.
  EXPECT_EQ(host.calls[1], "connect");

  // The problem text is still set, so this save counts as failed.
  WizardStartup(context, host).shutdown();
  ASSERT_EQ(box.shown.size(), 2u);
  EXPECT_EQ(box.shown[1].text, L"Parvex Wizard could not save its preferences:\n" + host.problem);
  EXPECT_NE(context.log->text().find(L":ERR:Parvex Wizard could not save its preferences:"), std::wstring::npos);

  host.problem.clear();
  // With the text cleared the save counts as done, and no third message appears.
  WizardStartup(context, host).shutdown();
  EXPECT_EQ(box.shown.size(), 2u);
}

}  // namespace
