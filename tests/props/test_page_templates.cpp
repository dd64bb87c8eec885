// The pages' dialog resources as data: each page takes its size and its controls' places from
// its template, and every control lies inside the page.

#include <set>

#include "page_templates.h"
#include "props_test_support.h"

namespace {

// Adds nothing to the shared fixture but gives these tests a suite name of their own.
class PageTemplateTest : public propstest::PageTest {};

// Checks each template as data first, then opens the real page and compares its size and control
// places with that template.
TEST_F(PageTemplateTest, EachPageIsLaidOutFromItsTemplate) {
  struct Case {
    const wchar_t* progId;
    int dialogId;
    std::set<int> ids;
  };
  const Case cases[] = {
      {L"RAXOProps.MSProcOptsPage", 102, {1000, 1001, 1002, 1003, 1004, 1005, 1006}},
      {L"RAXOProps.MSMSProcOptsPage", 103, {1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016,
                                            1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024}},
      {L"RAXOProps.PeakSelectionProcOptsPage", 104, {1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039}},
      {L"RAXOProps.TimeDomainProcOptsPage", 105, {1025, 1026, 1027, 1028, 1029}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialogId);
    const atlu::DialogTemplate* t = raxoprops::pageTemplate(c.dialogId);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 408);
    EXPECT_EQ(t->height, 194);
    EXPECT_EQ(t->font, L"MS Shell Dlg");
    EXPECT_EQ(t->pointSize, 8);
    std::set<int> ids;
    for (const atlu::ControlTemplate& control : t->controls) {
      EXPECT_LE(control.x + control.width, t->width);
      EXPECT_LE(control.y + control.height, t->height);
      // insert reports false for an id already seen, so duplicates fail. Controls with kNoId are
      // left out because several may share it.
      if (control.id != atlu::DialogTemplate::kNoId) EXPECT_TRUE(ids.insert(control.id).second) << control.id;
    }
    EXPECT_EQ(ids, c.ids);

    ASSERT_EQ(open(c.progId, {fake.get()}), S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(info.size.cx, 612);
    EXPECT_EQ(info.size.cy, 315);
    // The strings in PROPPAGEINFO belong to the caller, who frees them with the COM allocator.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    // Places come in the order of the template's controls, so one index serves both.
    const std::vector<plat::ui::Rect> places = t->layout();
    for (size_t i = 0; i < places.size(); ++i) {
      const int id = t->controls[i].id;
      if (id != atlu::DialogTemplate::kNoId) EXPECT_EQ(dialog().control(id).rect, places[i]) << id;
    }
    closePage();
  }
}

TEST(DialogTemplateTest, DialogUnitsBecomePixelsOfTheEightPointFont) {
  // Across, 4 units are 6 pixels; down, 8 units are 13, with halves rounded up: 102 becomes 153,
  // 148 becomes 240.5 and so 241, and 12 becomes 19.5 and so 20.
  EXPECT_EQ(atlu::DialogTemplate::toPixels(102, 148, 40, 12), (plat::ui::Rect{153, 241, 60, 20}));
  EXPECT_EQ(atlu::DialogTemplate::toPixels(0, 0, 408, 194), (plat::ui::Rect{0, 0, 612, 315}));
  EXPECT_EQ(raxoprops::pageTemplate(101), nullptr);
  EXPECT_EQ(raxoprops::pageTemplate(102)->find(atlu::DialogTemplate::kNoId), nullptr);
  EXPECT_EQ(raxoprops::pageTemplate(103)->find(1014)->text, L"Use precursor charge as maximum");
}

// The edit would be 60 pixels wide; the 15 of the arrows are taken from it, leaving 45, and the
// arrows start at 12 + 45 = 57. Their own position and height in the template are not used.
TEST(DialogTemplateTest, AnUpDownSitsInsideItsBuddysRightEdge) {
  const atlu::DialogTemplate t{1, 100, 50, L"MS Shell Dlg", 8,
                               {{10, atlu::ControlKind::Edit, 8, 8, 40, 12, L""},
                                {11, atlu::ControlKind::UpDown, 90, 30, 10, 14, L""}}};
  const std::vector<plat::ui::Rect> places = t.layout();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], (plat::ui::Rect{12, 13, 45, 20}));
  EXPECT_EQ(places[1], (plat::ui::Rect{57, 13, 15, 20}));
}

}  // namespace
