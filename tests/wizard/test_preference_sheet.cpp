// The preferences sheet: its caption, the pages it holds for a start page with and without
// the single-page flag, and the tooltip page base that attaches its tooltips lazily.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "preferences/preference_page_ids.h"
#include "preferences/preferences_sheet_runner.h"
#include "preferences/prop_page_search.h"
#include "scripted_ui.h"
#include "test_folder.h"
#include "app/wizard_application.h"
#include "preferences/wizard_preferences.h"
#include "preferences/wizard_prop_sheet.h"
#include "preferences/wizard_tool_tip_prop_page.h"

namespace {

// Checks the preferences sheet at three levels: a tooltip page by itself, a sheet filled through
// attachPreferences() before open(), and the application's Preferences and About commands. For the
// commands, CommandFixture connects the application through LateSheet to a real
// PreferencesSheetRunner that works on the application's own preferences. A script registered with
// the desktop receives the running sheet, inspects it and ends it with OK or Cancel. TipPage
// counts how often its tooltips are attached.
class TipPage : public wizard::WizardToolTipPropPage {
 public:
  TipPage() : wizard::WizardToolTipPropPage(108, L"Peak Picking") {}
  int added = 0;

 protected:
  // Not called by the test itself: the base class calls it when the mouse first moves over the
  // page.
  void addToolTips() override {
    ++added;
    setTooltip(1025, L"tip");
  }
};

TEST(WizardToolTipPropPage, ShowsNoTooltipUntilTheMouseHasMovedOverIt) {
  TipPage page;
  page.activate();
  EXPECT_FALSE(page.hasToolTips());
  EXPECT_EQ(page.tooltip(1025), L"");
  page.mouseMove();
  // The second move must not attach the tooltips again, so `added` stays 1.
  page.mouseMove();
  EXPECT_TRUE(page.hasToolTips());
  EXPECT_EQ(page.tooltip(1025), L"tip");
  EXPECT_EQ(page.added, 1);
}

TEST(WizardPropSheet, CaptionAndNoApply) {
  wizard::WizardPropSheet sheet(wizard::WizardContext{});
  sheet.open();
  EXPECT_EQ(sheet.caption(), L"Parvex Wizard - Preferences");
  EXPECT_FALSE(sheet.isShown(plat::ui::PropertySheetModel::kIdApply));
}

// Gives the template ids in tab order, which lets a test compare a sheet's pages in one
// expectation.
std::vector<int> pageIds(const wizard::WizardPropSheet& sheet) {
  std::vector<int> ids;
  for (int index = 0; index < sheet.pageCount(); ++index) ids.push_back(sheet.page(index).templateId());
  return ids;
}

TEST(WizardPropSheet, AllNinePagesInTabOrderWithTheStartPageActive) {
  makeTestFolderWithRegistry("wizsheet");
  wizard::WizardPreferences preferences;
  preferences.setDefaults(wizard::kGroupAll);
  wizard::WizardPropSheet sheet(wizard::WizardContext{});
  // The last argument is the single-page flag; without it the start page only decides which tab is
  // active.
  sheet.attachPreferences(preferences, wizard::kPageAbout, false);
  sheet.open();
  // The order is that of the tabs and not of the numbers: 186 stands between 109 and 110, and 106
  // comes last.
  EXPECT_EQ(pageIds(sheet), (std::vector<int>{107, 108, 111, 109, 186, 110, 112, 113, 106}));
  // About is the ninth page, so its zero-based index is 8.
  EXPECT_EQ(sheet.activeIndex(), 8);
  EXPECT_EQ(sheet.activePage()->caption(), L"About");
  std::vector<std::wstring> captions;
  for (int index = 0; index < sheet.pageCount(); ++index) captions.push_back(sheet.page(index).caption());
  EXPECT_EQ(captions, (std::vector<std::wstring>{L"Data Transformation", L"Peak Picking", L"Search Parameters",
                                                 L"Parvex Server", L"User Identification", L"Protein Chemistry",
                                                 L"Stop Masses", L"Log", L"About"}));
}

TEST(WizardPropSheet, SinglePageFlagShowsOnlyTheStartPage) {
  makeTestFolderWithRegistry("wizsheet");
  wizard::WizardPreferences preferences;
  preferences.setDefaults(wizard::kGroupAll);
  wizard::WizardPropSheet sheet(wizard::WizardContext{});
  sheet.attachPreferences(preferences, wizard::kPageServer, true);
  sheet.open();
  EXPECT_EQ(pageIds(sheet), (std::vector<int>{109}));
  // In the full sheet page 109 has index 3; alone it is the first.
  EXPECT_EQ(sheet.activeIndex(), 0);
  EXPECT_FALSE(sheet.isShown(plat::ui::PropertySheetModel::kIdApply));
}

// The main window's part, of which the Preferences command needs nothing.
class NoFrame : public wizard::ApplicationFrame {
 public:
  void setAlwaysOnTop(bool) override {}
  void setDropAreaState(int32_t) override {}
  void setStatusText(const std::wstring&) override {}
  void postCommand(int) override {}
};

// The sheet port of the application, known only once the application exists.
class LateSheet : public wizard::PreferenceSheetPort {
 public:
  // Not owned, and it must be set before the first open(), which uses it unchecked.
  wizard::PreferenceSheetPort* target = nullptr;
  bool open(int page, bool alone) override { return target->open(page, alone); }
};

// The application over a scripted desktop, its sheet the real one.
struct CommandFixture {
  // The application needs a sheet port and the runner needs the application's preferences, so
  // neither can be built with the other at hand. LateSheet breaks the circle: the application gets
  // it empty, and the body points it at the finished runner.
  CommandFixture() : application(desktop.context(), frame, late), runner(desktop.context(), application.preferences()) {
    late.target = &runner;
    application.preferences().setDefaults(wizard::kGroupAll);
  }
  // The template ids of the pages and the first page shown of each sheet run by `command`.
  void onSheet(std::function<void(wizard::WizardPropSheet&)> script) {
    // The cast to a reference throws std::bad_cast if the dialog run under this template id is not
    // a WizardPropSheet.
    desktop.dialogs.scripts[plat::ui::PropertySheetModel::kTemplateId] = [script](plat::ui::DialogModel& dialog) {
      script(dynamic_cast<wizard::WizardPropSheet&>(dialog));
    };
  }

  // Members are built in the order declared here: the test registry before the application, and
  // the application before the runner that refers to its preferences.
  std::string folder = makeTestFolderWithRegistry("wizsheet");
  wiztest::ScriptedDesktop desktop;
  NoFrame frame;
  LateSheet late;
  wizard::WizardApplication application;
  wizard::PreferencesSheetRunner runner;
};

TEST(PreferencesCommand, OpensEveryPageAtDataTransformationAndCancelPutsTheCopyBack) {
  CommandFixture f;
  // The same object that the runner was given, so changes made in the script stand for edits by
  // the pages.
  wizard::WizardPreferences& preferences = f.application.preferences();
  std::vector<int> shown;
  f.onSheet([&](wizard::WizardPropSheet& sheet) {
    shown = pageIds(sheet);
    // Adds the active page as a tenth number, which is why 107 is both first and last in the
    // expected list.
    shown.push_back(sheet.activePage()->templateId());
    // What the pages would have stored before the user cancels.
    preferences.currentProcessing()->peptideTolerance = 0.5;
    preferences.email = L"changed@example.org";
    preferences.securityUser = L"someone";
    preferences.serverDatabases = {L"NewDB"};
    sheet.click(plat::ui::kIdCancel);
  });
  f.application.preferencesCommand();
  EXPECT_EQ(shown, (std::vector<int>{107, 108, 111, 109, 186, 110, 112, 113, 106, 107}));
  // Cancel puts the tolerance back from 0.5 to the default 0.1, and the email with it.
  EXPECT_DOUBLE_EQ(preferences.currentProcessing()->peptideTolerance, 0.1);
  EXPECT_EQ(preferences.email, L"");
  // The security user and the server's databases are outside what Cancel restores, so values set
  // while the sheet was open remain.
  EXPECT_EQ(preferences.securityUser, L"someone");
  EXPECT_EQ(preferences.serverDatabases, (std::vector<std::wstring>{L"NewDB"}));
}

TEST(PreferencesCommand, AboutOpensEveryPageAtAbout) {
  CommandFixture f;
  // Stays 0 if no sheet is run, which makes the last expectation fail.
  int first = 0;
  f.onSheet([&](wizard::WizardPropSheet& sheet) {
    first = sheet.activePage()->templateId();
    sheet.click(plat::ui::kIdOk);
    // Checked inside the script, since the sheet belongs to the command that runs it.
    EXPECT_TRUE(sheet.ended());
  });
  f.application.aboutCommand();
  EXPECT_EQ(first, wizard::kPageAbout);
}

}  // namespace
