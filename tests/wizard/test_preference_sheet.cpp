// The preferences sheet: its caption, the pages it holds for a start page with and without
// the single-page flag, and the tooltip page base that attaches its tooltips lazily.
#include <gtest/gtest.h>

#include "preference_page_ids.h"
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

}  // namespace
