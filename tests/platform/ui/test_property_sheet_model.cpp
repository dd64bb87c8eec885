// The property sheet and page models: the start page, single-page mode, leaving a page that
// refuses, OK and Cancel over the created pages, and the hidden Apply button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/property_sheet_model.h"

using namespace plat::ui;

namespace {

// Records its events; refuses leaving or OK with `refuseAt` when that is set.
class RecordingPage : public PropertyPageModel {
 public:
  // Keeps a reference to the list, which must therefore outlive the page. The pages of one sheet
  // share it, so the order of events across pages is recorded.
  RecordingPage(int id, std::vector<std::string>& events) : PropertyPageModel(id, L"page"), events_(events) {}
  // 0 lets the step go on; another value refuses it and is the id of the control that gets the
  // focus.
  int refuseLeaving = 0;
  int refuseOk = 0;

 protected:
  void onInit() override { note("init"); }
  void onSetActive() override { note("active"); }
  int onKillActive() override {
    note("leave");
    return refuseLeaving;
  }
  int onPageOk() override {
    note("ok");
    return refuseOk;
  }
  void onPageCancel() override { note("cancel"); }

 private:
  // Adds the page's id to the event, as in "init 107".
  void note(const std::string& what) { events_.push_back(what + " " + std::to_string(templateId())); }
  std::vector<std::string>& events_;
};

// The member order matters: destruction runs backwards, so the sheet goes before the pages it
// refers to, and the pages before the event list they write to.
struct Sheet {
  std::vector<std::string> events;
  std::vector<std::unique_ptr<RecordingPage>> pages;
  PropertySheetModel sheet{L"Preferences"};

  Sheet(int start, bool single) {
    sheet.setStartPage(start, single);
    for (int id : {107, 108, 111}) {
      // Held by pointer so that a page keeps its address when the vector grows; the sheet was
      // given a reference to the page itself.
      pages.push_back(std::make_unique<RecordingPage>(id, events));
      sheet.addPage(*pages.back());
    }
  }
};

TEST(PropertySheetModel, StartPageAndSinglePage) {
  struct Case {
    int start;
    bool single;
    int pages;
    int active;
  };
  // 108 is the second page and so has index 1. In single mode 111 is the sole page and has index
  // 0, although three pages were added. The unknown id 999 falls back to the first page.
  for (const Case& c : {Case{108, false, 3, 1}, Case{111, true, 1, 0}, Case{999, false, 3, 0}, Case{107, false, 3, 0}}) {
    Sheet s(c.start, c.single);
    s.sheet.open();
    EXPECT_EQ(s.sheet.pageCount(), c.pages) << c.start;
    ASSERT_EQ(s.sheet.activeIndex(), c.active) << c.start;
    if (c.single) {
      EXPECT_EQ(s.sheet.page(0).templateId(), c.start);
    }
    EXPECT_FALSE(s.sheet.isShown(PropertySheetModel::kIdApply));
    EXPECT_EQ(s.sheet.caption(), L"Preferences");
  }
}

TEST(PropertySheetModel, PageIsCreatedOnceAndLoadedOnEveryActivation) {
  Sheet s(107, false);
  s.sheet.open();
  EXPECT_TRUE(s.sheet.selectPage(1));
  EXPECT_TRUE(s.sheet.selectPage(0));
  // The old page leaves before the new one is created and activated. Going back to 107 adds
  // "active" but no second "init".
  EXPECT_EQ(s.events, (std::vector<std::string>{"init 107", "active 107", "leave 107", "init 108", "active 108",
                                                "leave 108", "active 107"}));
  EXPECT_FALSE(s.pages[2]->created());
}

TEST(PropertySheetModel, RefusingPageKeepsItsTabWithTheFocusOnItsControl) {
  Sheet s(107, false);
  s.sheet.open();
  s.pages[0]->refuseLeaving = 1025;
  // The refusal comes before the target page is touched, so page 111 is not even created.
  EXPECT_FALSE(s.sheet.selectPage(2));
  EXPECT_EQ(s.sheet.activeIndex(), 0);
  EXPECT_EQ(s.pages[0]->focus(), 1025);
  EXPECT_FALSE(s.pages[2]->created());
  // OK first asks the shown page to leave, so the same refusal keeps the sheet open.
  s.sheet.click(kIdOk);
  EXPECT_FALSE(s.sheet.ended());
}

TEST(PropertySheetModel, OkLeavesTheShownPageThenConfirmsEveryCreatedPage) {
  Sheet s(107, false);
  s.sheet.open();
  s.sheet.selectPage(1);
  // Drops the events of opening and switching so that the comparison covers only the click on OK.
  s.events.clear();
  s.sheet.click(kIdOk);
  // Only the shown page, 108, is asked to leave. Then the created pages confirm in tab order; 111
  // was never shown and is not asked.
  EXPECT_EQ(s.events, (std::vector<std::string>{"leave 108", "ok 107", "ok 108"}));
  EXPECT_EQ(s.sheet.result(), kResultOk);
}

TEST(PropertySheetModel, RefusedOkShowsTheRefusingPage) {
  Sheet s(107, false);
  s.sheet.open();
  s.sheet.selectPage(1);
  // The refusing page is created but not shown, so the sheet has to switch back to it before it
  // can set the focus there.
  s.pages[0]->refuseOk = 1036;
  s.sheet.click(kIdOk);
  EXPECT_FALSE(s.sheet.ended());
  EXPECT_EQ(s.sheet.activeIndex(), 0);
  EXPECT_EQ(s.pages[0]->focus(), 1036);
}

TEST(PropertySheetModel, CancelTellsTheCreatedPagesOnly) {
  Sheet s(111, false);
  s.sheet.open();
  s.events.clear();
  s.sheet.pressEscape();
  // Cancel does not ask the shown page to leave, so a page cannot hold it up. 107 and 108 were
  // never created and hear nothing.
  EXPECT_EQ(s.events, (std::vector<std::string>{"cancel 111"}));
  EXPECT_EQ(s.sheet.result(), kResultCancel);
}

}  // namespace

namespace {

TEST(PageDialogLists, FindsItemTextByPrefixOrWholeWithoutRegardToCase) {
  PropertyPageModel page(1, L"page");
  for (const wchar_t* text : {L"AUTO", L"10", L"20", L"Trypsin"}) page.addItem(5, text, 0);
  struct Case {
    const wchar_t* text;
    bool whole;
    int index;
  };
  // As a prefix "2" finds "20" at index 2, but as a whole text it matches nothing and gives -1. An
  // empty prefix fits the first item.
  for (const Case& c : {Case{L"2", false, 2}, Case{L"2", true, -1}, Case{L"auto", true, 0}, Case{L"TRYP", false, 3},
                        Case{L"", false, 0}, Case{L"30", false, -1}}) {
    EXPECT_EQ(page.findItemText(5, c.text, c.whole), c.index) << std::wstring(c.text).size();
  }
  // Control 6 was given no items, and searching it gives -1 as well.
  EXPECT_EQ(page.findItemText(6, L"x", false), -1);
}

}  // namespace
