// The application's start-up, file road and shutdown with the real engine, the search-server
// peer and a scripted desktop: no supported format, a refused login, a parameter failure
// answered No, and a start with a command-line file that is searched on a secured server, opened
// in the browser with the session, and a shutdown that logs the session out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "api_test_support.h"
#include "pal/code_cvt.h"
#include "job/processing_dialog.h"
#include "scripted_ui.h"
#include "app/wizard_application.h"
#include "app/wizard_text.h"

namespace {

using namespace wizard;

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";

// Records what the application asks of its main window.
class RecordingFrame : public ApplicationFrame {
 public:
  std::vector<std::string> calls;
  void setAlwaysOnTop(bool onTop) override { calls.push_back(onTop ? "top on" : "top off"); }
  void setDropAreaState(int32_t state) override { calls.push_back("state " + std::to_string(state)); }
  void setStatusText(const std::wstring&) override {}
  void postCommand(int command) override { calls.push_back("command " + std::to_string(command)); }
};

// Answers the preferences sheet from a list (the last answer stays) and records its pages.
class ScriptedSheet : public PreferenceSheetPort {
 public:
  std::vector<int> pages;
  std::vector<bool> answers{false};
  bool open(int page, bool alone) override {
    EXPECT_TRUE(alone);
    pages.push_back(page);
    return answers[std::min(pages.size(), answers.size()) - 1];
  }
};

class WizardApplicationTest : public apitest::ApiTest {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  wiztest::ScriptedDesktop desktop;
  WizardContext context = desktop.context();
  RecordingFrame frame;
  ScriptedSheet sheet;

  void SetUp() override {
    apitest::ApiTest::SetUp();
    ASSERT_NE(peer.port(), 0);
    // The job dialog runs its timers until it ends, pumping the thread's messages.
    desktop.dialogs.scripts[ProcessingDialog::kTemplateId] = [](plat::ui::DialogModel& dialog) {
      apitest::pumpUntil([&dialog] {
        for (const int timer : dialog.activeTimers()) dialog.tick(timer);
        return dialog.ended();
      });
    };
  }

  // Makes the peer's folder `words` the only server of the stored preferences, with `user`
  // as the stored login (none: a guest).
  std::wstring useServer(const std::string& words, const std::wstring& user = L"") {
    const std::wstring url = PAL::fromUtf8(peer.baseUrl() + "/" + words + "/cgi");
    WizardPreferences preferences;
    preferences.setDefaults(kGroupAll);
    preferences.load();
    preferences.serverUrls.assign(1, url);
    preferences.currentServerIndex = 0;
    preferences.securityUser = user;
    preferences.securityPassword = user.empty() ? L"" : L"pw";
    preferences.save();
    return url;
  }

  bool shown(unsigned id) const {
    const std::wstring text = wizardString(id);
    for (const wiztest::ShownMessage& message : desktop.messages.shown)
      if (message.text.rfind(text.substr(0, text.find(L'%')), 0) == 0) return true;
    return false;
  }
};

TEST_F(WizardApplicationTest, NoSupportedFormatEndsBeforeAnyServerRequest) {
  ASSERT_EQ(apitest::callEntry(apitest::engineServer(), "DllUnregisterServer"), S_OK);
  useServer("open");
  WizardApplication application(context, frame, sheet);
  // The program's path is kept whole, however long: a part of it names another program.
  const std::wstring program = L"/opt/" + std::wstring(300, L'w') + L"/Parvex Wizard ";
  EXPECT_FALSE(application.start(program, L""));
  EXPECT_EQ(ApplicationProfile().getString(L"", L"Exe", L""), program);
  ASSERT_EQ(desktop.messages.shown.size(), 1u);
  EXPECT_EQ(desktop.messages.shown[0].text, L"No data sources are supported. Parvex Wizard terminates.");
  EXPECT_EQ(peer.log().find("REQUEST "), std::string::npos);
}

TEST_F(WizardApplicationTest, RefusedLoginShowsTheReasonThenTheServerPageWhoseCancelEnds) {
  const std::wstring url = useServer("sec_disabled", L"alice");
  WizardApplication application(context, frame, sheet);
  // The program's path is kept whole, however long: a part of it names another program.
  const std::wstring program = L"/opt/" + std::wstring(300, L'w') + L"/Parvex Wizard ";
  EXPECT_FALSE(application.start(program, L""));
  EXPECT_EQ(ApplicationProfile().getString(L"", L"Exe", L""), program);
  ASSERT_EQ(desktop.messages.shown.size(), 1u);
  EXPECT_EQ(desktop.messages.shown[0].text,
            L"Login to Parvex Server '" + url + L"/' failed with reason 'Account disabled'");
  EXPECT_EQ(sheet.pages, std::vector<int>{109});
  EXPECT_EQ(peer.log().find("get_params"), std::string::npos);
}

TEST_F(WizardApplicationTest, ParameterFailureAnsweredNoStillStartsTheEngineAndThenEnds) {
  useServer("open_phtml");
  desktop.messages.answers = {plat::ui::kAnswerNo};
  WizardApplication application(context, frame, sheet);
  EXPECT_FALSE(application.start(L"/opt/ParvexWizard", L""));
  EXPECT_TRUE(shown(141));
  EXPECT_TRUE(sheet.pages.empty());
  EXPECT_NE(application.engine().engine(), nullptr);
  EXPECT_NE(application.engine().progressSink(), nullptr);
  application.shutdown();
  EXPECT_EQ(application.engine().engine(), nullptr);
  EXPECT_EQ(application.engine().logSink(), nullptr);
}

TEST_F(WizardApplicationTest, CommandLineFileIsSearchedAndItsResultOpenedWithTheSession) {
  const std::wstring url = useServer("sec", L"alice");
  const std::wstring sample = PAL::fromUtf8(std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML");
  WizardApplication application(context, frame, sheet);
  ASSERT_TRUE(application.start(L"/opt/ParvexWizard", sample));
  EXPECT_NE(context.log->text().find(L"Wizard started"), std::wstring::npos);
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"top on", "command 104", "state 1"}));
  EXPECT_EQ(application.pendingFile(), sample);
  EXPECT_EQ(ApplicationProfile().getString(L"", L"Exe", L""), L"/opt/ParvexWizard");

  frame.calls.clear();
  application.processPendingFile();
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"state 2", "state 1"}));
  ASSERT_EQ(desktop.browser.opened.size(), 1u) << PAL::toUtf8(context.log->text());
  EXPECT_EQ(desktop.browser.opened[0], url + L"/../cgi/master_results.pl?file=F1.dat&sessionID=S1");
  const std::string log = peer.log();
  EXPECT_NE(log.find("run-ms1.mzXML submitted from Parvex Wizard on "), std::string::npos);
  EXPECT_NE(log.find("\nMIME "), std::string::npos);

  EXPECT_EQ(peer.log().find("ACTION logout"), std::string::npos);
  application.shutdown();
  EXPECT_EQ(application.engine().engine(), nullptr);
  EXPECT_NE(peer.log().find("ACTION logout"), std::string::npos);
}

}  // namespace
