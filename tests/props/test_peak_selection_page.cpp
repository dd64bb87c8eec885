/*
 * Checks how the peak selection page handles values that the options object refuses, and that a
 * tick alone is saved. Apply writes in a fixed order and stops at the first refusal, so earlier
 * writes stay in place. One fixture reads the results back from `first`; the other compares the
 * setters logged by the fake.
 */
#include "props_test_support.h"

namespace {

constexpr HRESULT kMinAboveMax = static_cast<HRESULT>(0x80040419u);
constexpr HRESULT kOutOfRange = static_cast<HRESULT>(0x8004041Bu);
constexpr HRESULT kExpectedOutside = static_cast<HRESULT>(0x80040811u);

class PeakSelectionPageTest : public propstest::PageTest {
 protected:
  com::ComPtr<IPeakSelectionOptions> ps() {
    com::ComPtr<IPeakSelectionOptions> sub;
    EXPECT_EQ(first->get_PeakSelection(sub.put()), S_OK);
    return sub;
  }
  // Stores known values before opening, since the refusals depend on them: a lower m/z of 3000 is
  // refused because the upper end is 2000.
  void openPage() {
    auto sub = ps();
    ASSERT_EQ(sub->put_FilteringThreshold(0.5), S_OK);
    ASSERT_EQ(sub->put_FilteringMinSNRatio(2), S_OK);
    ASSERT_EQ(sub->SetFilteringPeakMZRange(100, 2000), S_OK);
    ASSERT_EQ(sub->SetPeakWidthRange(0.01, 0.1, 1), S_OK);
    ASSERT_EQ(open(L"RAXOProps.PeakSelectionProcOptsPage", {first.get()}), S_OK);
  }
  void close() {
    page->Deactivate();
    page->SetPageSite(nullptr);
    page.reset();
  }
};

TEST_F(PeakSelectionPageTest, RefusedValuesStopAtTheirControl) {
  struct Case {
    int control;
    std::wstring text;
    HRESULT expected;
    int focus;
    bool thresholdsWritten;
  };
  // The flag tells whether the ratio typed below was stored before the refusal. Focus follows the
  // refused value, not the last edit: typing in 1035 leads to 1034.
  const Case cases[] = {
      {1032, L"3000", kMinAboveMax, 1032, true},
      {1035, L"2", kExpectedOutside, 1034, true},
      {1030, L"1", kOutOfRange, 1030, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    openPage();
    EXPECT_EQ(dialog().text(1032), L"100");
    // This valid edit marks progress: the ratio becomes 3 if Apply got past the threshold and
    // stays 2 if the threshold itself was refused.
    dialog().type(1031, L"3");
    dialog().type(c.control, c.text);
    EXPECT_EQ(page->Apply(), c.expected);
    EXPECT_EQ(dialog().focus(), c.focus);
    double ratio = 0;
    ps()->get_FilteringMinSNRatio(&ratio);
    EXPECT_DOUBLE_EQ(ratio, c.thresholdsWritten ? 3 : 2);
    close();
  }
}

TEST_F(PeakSelectionPageTest, ATickAloneMakesThePageDirtyAndIsWritten) {
  for (int box : {1037, 1039}) {
    SCOPED_TRACE(box);
    openPage();
    // The expected result is the opposite of the state found, so the test does not depend on how
    // the box starts.
    const bool before = dialog().isChecked(box);
    dialog().press(box);
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(page->Apply(), S_OK);
    VARIANT_BOOL stored = VARIANT_FALSE;
    if (box == 1037) ps()->get_RejectWidthOutliers(&stored);
    if (box == 1039) ps()->get_BaselineCorrection(&stored);
    EXPECT_EQ(stored != VARIANT_FALSE, !before);
    close();
  }
}

}  // namespace

namespace {

class PeakSelectionPageOverFakeTest : public propstest::PageTest {};

TEST_F(PeakSelectionPageOverFakeTest, ARefusalStopsTheWritesAtItsControl) {
  struct Case {
    int control;
    std::wstring text;
    HRESULT expected;
    int focus;
    std::vector<std::string> writes;
  };
  // The last name in each list is the setter that was refused: the fake logs the call even though
  // it fails, and nothing may follow it.
  const Case cases[] = {
      {1032, L"6000", kMinAboveMax, 1032, {"FilteringThreshold", "FilteringMinSNRatio", "SetFilteringPeakMZRange"}},
      {1035, L"2", kExpectedOutside, 1034,
       {"FilteringThreshold", "FilteringMinSNRatio", "SetFilteringPeakMZRange", "SetPeakWidthRange"}},
      {1030, L"1", kOutOfRange, 1030, {"FilteringThreshold"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    fakeState->writes.clear();
    ASSERT_EQ(open(L"RAXOProps.PeakSelectionProcOptsPage", {fake.get()}), S_OK);
    dialog().type(c.control, c.text);
    EXPECT_EQ(page->Apply(), c.expected);
    EXPECT_EQ(dialog().focus(), c.focus);
    EXPECT_EQ(fakeState->writes, c.writes);
    closePage();
  }
}

}  // namespace
