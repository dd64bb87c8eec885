// The preferences the program offers until the full sheet exists: the server page adds and
// selects the server typed in, the user page keeps the e-mail address, Cancel changes nothing;
// and the main window's status pane follows server requests made outside a job.

#include <gtest/gtest.h>

#include <string>

#include "basic_preference_sheet.h"
#include "frame_status_target.h"
#include "platform/com/runtime.h"
#include "scripted_ui.h"
#include "test_folder.h"
#include "text_entry_dialog.h"

using namespace wizard;

namespace {

class BasicPreferenceSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeTestFolderWithRegistry("wizsheet");
    preferences.serverUrls = {L"http://one.test/cgi", L"http://two.test/cgi"};
    preferences.currentServerIndex = 0;
  }

  // The text entry answers `text` with OK, or is cancelled when `ok` is false.
  void answer(const std::wstring& text, bool ok = true) {
    desktop.dialogs.scripts[TextEntryDialog::kTemplateId] = [text, ok](plat::ui::DialogModel& dialog) {
      dialog.changeText(TextEntryDialog::kEdit, text);
      dialog.click(ok ? plat::ui::kIdOk : plat::ui::kIdCancel);
    };
  }

  wiztest::ScriptedDesktop desktop;
  WizardPreferences preferences;
  BasicPreferenceSheet sheet{desktop.context(), preferences};
};

TEST_F(BasicPreferenceSheetTest, ServerPageSelectsAListedServerOrAddsANewOne) {
  const struct {
    const wchar_t* typed;
    std::size_t servers;
    int32_t current;
  } cases[] = {
      {L"http://two.test/cgi", 2, 1},
      {L" http://three.test/cgi ", 3, 2},
  };
  for (const auto& c : cases) {
    answer(c.typed);
    EXPECT_TRUE(sheet.open(BasicPreferenceSheet::kServerPage, true)) << c.typed;
    EXPECT_EQ(preferences.serverUrls.size(), c.servers) << c.typed;
    EXPECT_EQ(preferences.currentServerIndex, c.current) << c.typed;
    EXPECT_EQ(preferences.currentServerEntry().url(), preferences.currentServerUrl() + L"/") << c.typed;
  }
}

TEST_F(BasicPreferenceSheetTest, UserPageKeepsTheEmailAndCancelChangesNothing) {
  answer(L"  ann@lab.test ");
  EXPECT_TRUE(sheet.open(BasicPreferenceSheet::kUserPage, true));
  EXPECT_EQ(preferences.email, L"ann@lab.test");
  answer(L"other@lab.test", false);
  EXPECT_FALSE(sheet.open(BasicPreferenceSheet::kUserPage, true));
  EXPECT_FALSE(sheet.open(BasicPreferenceSheet::kServerPage, true));
  EXPECT_EQ(preferences.email, L"ann@lab.test");
  EXPECT_EQ(preferences.currentServerIndex, 0);
}

TEST(FrameStatusTargetTest, ProgressAndTextsBecomeTheStatusPane) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    std::vector<std::wstring> shown;
    FrameStatusTarget status([&shown](const std::wstring& text) { shown.push_back(text); });
    status.target()->postProgress(0, 6);
    status.target()->postProgress(40, 1);
    com::MessageQueue::pumpPending();
    status.target()->sendText(L"Connecting", kTextInformation);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Try to communicate with server", L"Progress 40", L"Connecting"}));
    EXPECT_EQ(status.lastState(), 1);
  }
  CoUninitialize();
}

}  // namespace
