// The preferences sheet: its caption, the pages it holds for a start page with and without
// the single-page flag, and the tooltip page base that attaches its tooltips lazily.
#include <gtest/gtest.h>

#include <vector>

#include "preference_page_ids.h"
#include "test_folder.h"
#include "wizard_preferences.h"
#include "wizard_prop_sheet.h"
#include "wizard_tool_tip_prop_page.h"

namespace {

class TipPage : public wizard::WizardToolTipPropPage {
 public:
  TipPage() : wizard::WizardToolTipPropPage(108, L"Peak Picking") {}
  int added = 0;

 protected:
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
  sheet.attachPreferences(preferences, wizard::kPageAbout, false);
  sheet.open();
  EXPECT_EQ(pageIds(sheet), (std::vector<int>{107, 108, 111, 109, 186, 110, 112, 113, 106}));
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
  EXPECT_EQ(sheet.activeIndex(), 0);
  EXPECT_FALSE(sheet.isShown(plat::ui::PropertySheetModel::kIdApply));
}

}  // namespace
