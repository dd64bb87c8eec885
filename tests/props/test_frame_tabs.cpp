// The pages of a property frame as a person uses them: edits on a tab stay when another tab is
// chosen, OK and Apply write them, a bad value on a tab left behind brings that tab back with
// the value as typed and the focus on it, and Cancel still writes nothing.

#include "atl_utils/property_frame.h"
#include "props_test_support.h"

namespace {

class FrameTabsTest : public propstest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    std::vector<CLSID> pages;
    for (const wchar_t* progId : {L"RAXOProps.MSProcOptsPage", L"RAXOProps.MSMSProcOptsPage",
                                  L"RAXOProps.TimeDomainProcOptsPage", L"RAXOProps.PeakSelectionProcOptsPage"}) {
      CLSID clsid{};
      ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
      pages.push_back(clsid);
    }
    frame = std::make_unique<atlu::PropertyFrame>(L"Options", std::vector<IUnknown*>{fake.get()}, pages,
                                                  plat::ui::UiPorts{&boxes});
    ASSERT_EQ(frame->open(), S_OK);
  }
  void TearDown() override {
    frame.reset();
    PageTest::TearDown();
  }
  plat::ui::PageDialog& shown() { return *frame->container().page(); }

  std::unique_ptr<atlu::PropertyFrame> frame;
};

// What ends the frame after an edit of the MS page's minimum peak count and a change of tab.
struct Ending {
  const char* name;
  HRESULT (*end)(atlu::PropertyFrame&);
  LONG written;
};

class EditLeftBehindTest : public FrameTabsTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EditLeftBehindTest, IsWrittenByApplyOrOkAndNeverByCancel) {
  shown().type(1004, L"9");
  ASSERT_EQ(frame->selectTab(1), S_OK);
  ASSERT_EQ(frame->selectTab(2), S_OK);
  EXPECT_EQ(GetParam().end(*frame), S_OK);
  EXPECT_EQ(fakeState->ms.minPeakCount, GetParam().written);
  EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EditLeftBehindTest,
    ::testing::Values(Ending{"Ok", [](atlu::PropertyFrame& f) { return f.ok(); }, 9},
                      Ending{"Apply", [](atlu::PropertyFrame& f) { return f.apply(); }, 9},
                      Ending{"Cancel", [](atlu::PropertyFrame& f) { return f.cancel(), S_OK; }, 1}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(FrameTabsTest, ATabChosenAgainShowsItsEditsAsLeft) {
  shown().type(1000, L"0.75");
  ASSERT_EQ(frame->selectTab(3), S_OK);
  ASSERT_EQ(frame->selectTab(0), S_OK);
  EXPECT_EQ(shown().text(1000), L"0.75");
  EXPECT_EQ(frame->page(0)->IsPageDirty(), S_OK);
  EXPECT_TRUE(fakeState->writes.empty());
}

TEST_F(FrameTabsTest, ABadValueOnATabLeftBehindBringsItBackWithTheFocusOnIt) {
  shown().type(1001, L"many");
  ASSERT_EQ(frame->selectTab(1), S_OK);
  EXPECT_EQ(frame->ok(), static_cast<HRESULT>(0x80040443u));
  EXPECT_FALSE(frame->closed());
  EXPECT_EQ(frame->selectedTab(), 0);
  EXPECT_EQ(shown().text(1001), L"many");
  EXPECT_EQ(shown().focus(), 1001);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find(L"many"), std::wstring::npos);

  shown().type(1001, L"12");
  EXPECT_EQ(frame->ok(), S_OK);
  EXPECT_EQ(fakeState->ms.uncentroidingPoints, 12);
}

TEST_F(FrameTabsTest, AnAppliedTabIsReadAgainFromTheOptions) {
  shown().type(1004, L"9");
  ASSERT_EQ(frame->selectTab(1), S_OK);
  ASSERT_EQ(frame->apply(), S_OK);
  fakeState->ms.minPeakCount = 4;  // changed by someone else since
  ASSERT_EQ(frame->selectTab(0), S_OK);
  EXPECT_EQ(shown().text(1004), L"4");
  EXPECT_EQ(frame->page(0)->IsPageDirty(), S_FALSE);
}

}  // namespace

namespace {

// A host that holds a page past its frame: the frame took the page's site away when it closed,
// and with it went every reference into the frame. A page left with a value Apply refuses
// (which would be reported in the frame's message box) refuses the calls that need the frame
// with E_UNEXPECTED instead of using the frame's freed memory, writes nothing and shows nothing.
TEST_F(FrameTabsTest, APageHeldPastItsFrameRefusesWhatNeedsTheFrame) {
  shown().type(1001, L"many");
  ASSERT_EQ(frame->selectTab(1), S_OK);  // the MS page is left dirty and keeps its dialog
  com::ComPtr<IPropertyPage> held(frame->page(0));
  frame.reset();

  EXPECT_EQ(held->IsPageDirty(), S_OK);  // its edits are lost with the frame, never applied
  EXPECT_EQ(held->Apply(), E_UNEXPECTED);
  EXPECT_EQ(held->Help(L"/opt/help"), E_UNEXPECTED);
  const RECT rect{0, 0, 612, 315};
  EXPECT_EQ(held->Activate(nullptr, &rect, 1), E_UNEXPECTED);
  EXPECT_EQ(held->Show(1), E_UNEXPECTED);
  EXPECT_EQ(held->Deactivate(), S_OK);
  EXPECT_EQ(held->Apply(), E_UNEXPECTED);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(fakeState->writes.empty());

  // A new site takes the page back into service: it loads afresh.
  propstest::RecordingSite site;
  plat::ui::PageContainer container{plat::ui::UiPorts{&boxes}};
  ASSERT_EQ(held->SetPageSite(&site), S_OK);
  ASSERT_EQ(held->Activate(&container, &rect, 1), S_OK);
  EXPECT_EQ(held->IsPageDirty(), S_FALSE);
  EXPECT_EQ(container.page()->text(1001), L"10");
  held->Deactivate();
  held->SetPageSite(nullptr);
}

}  // namespace
