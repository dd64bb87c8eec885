/*
 * Drives the MS page through IPropertyPage, first over the engine's own options objects and then
 * over the fake one. A test presets the objects, opens the page, types into its dialog and calls
 * Apply, then compares the objects, the site's status changes and the message boxes. The page
 * loads from the first object only but writes all its fields to each object. Writing follows the
 * order of the controls and stops at the first refusal, which leaves the earlier values written
 * and the page dirty. PageTest::TearDown releases a page that is still open.
 */
#include "props_test_support.h"

namespace {

using propstest::PageTest;

constexpr HRESULT kOutOfRange = static_cast<HRESULT>(0x8004041Bu);
// Returned by Apply when the text of the half width does not convert, in contrast to kOutOfRange,
// where a setter refuses a number.
constexpr HRESULT kBadDouble = static_cast<HRESULT>(0x80040441u);

class MSPageTest : public PageTest {
 protected:
  // Returns an empty pointer when get_MS fails; EXPECT_EQ records the failure but does not stop
  // the test.
  com::ComPtr<IMSProcessingOptions> ms(IProcessingOptions* options) {
    com::ComPtr<IMSProcessingOptions> sub;
    EXPECT_EQ(options->get_MS(sub.put()), S_OK);
    return sub;
  }
  // Sets distinct values in the first object, so that loading them is seen.
  void storeFirst() {
    auto sub = ms(first.get());
    ASSERT_EQ(sub->put_UncentroidingHalfWidth(0.25), S_OK);
    ASSERT_EQ(sub->put_UncentroidingPointsPerDa(20), S_OK);
    ASSERT_EQ(sub->put_RegriddingPointsPerDa(30), S_OK);
    ASSERT_EQ(sub->put_AggregationMethod(raxoAggregationMethodSum), S_OK);
    ASSERT_EQ(sub->put_MinPeakCount(5), S_OK);
    ASSERT_EQ(sub->put_MaxPeakCharge(4), S_OK);
  }
};

TEST_F(MSPageTest, ActivateShowsTheFirstObjectAndApplyWritesBoth) {
  storeFirst();
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {first.get(), second.get()}), S_OK);
  auto& d = dialog();
  // The controls follow the setters in storeFirst: 1000 is the half width, 1001 the uncentroiding
  // points, 1002 the regridding points, 1003 the aggregation list, 1004 the minimum peak count and
  // 1005 the maximum charge.
  EXPECT_EQ(d.text(1000), L"0.25");
  EXPECT_EQ(d.text(1001), L"20");
  EXPECT_EQ(d.text(1002), L"30");
  EXPECT_EQ(d.text(1004), L"5");
  EXPECT_EQ(d.text(1005), L"4");
  const auto& list = d.control(1003);
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].text, L"None");
  EXPECT_EQ(list.items[0].data, 0);
  EXPECT_EQ(list.items[1].text, L"Sum");
  EXPECT_EQ(list.items[1].data, 1);
  EXPECT_EQ(list.selection, 1);
  EXPECT_TRUE(site.statuses.empty());  // loading never marks the page dirty
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  d.type(1001, L"21");
  d.type(1004, L"6");
  // Two edits give one notice: the site is told when the page becomes dirty, not at each change.
  EXPECT_EQ(site.statuses, std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(site.statuses, (std::vector<DWORD>{PROPPAGESTATUS_DIRTY, PROPPAGESTATUS_CLEAN}));
  // 21 and 6 were typed, while 0.25 and Sum were only loaded from the first object. Finding them
  // in the second object too shows that Apply also writes fields nobody edited.
  for (IProcessingOptions* options : {first.get(), second.get()}) {
    auto sub = ms(options);
    LONG points = 0, count = 0;
    double width = 0;
    raxoAggregationMethod_e method = raxoAggregationMethodNone;
    sub->get_UncentroidingPointsPerDa(&points);
    sub->get_MinPeakCount(&count);
    sub->get_UncentroidingHalfWidth(&width);
    sub->get_AggregationMethod(&method);
    EXPECT_EQ(points, 21);
    EXPECT_EQ(count, 6);
    EXPECT_DOUBLE_EQ(width, 0.25);
    EXPECT_EQ(method, raxoAggregationMethodSum);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MSPageTest, TheListHoldsExactlyNoneAndSumAfterEveryActivate) {
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {first.get()}), S_OK);
  // With the stray item the list has three entries. Activating again must clear it before filling:
  // without clearing, a refill would leave five.
  dialog().addItem(1003, L"Stray", 7);
  ASSERT_EQ(page->Activate(&container, nullptr, 1), S_OK);  // the dialog exists: no rectangle needed
  const auto& items = dialog().control(1003).items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, L"None");
  EXPECT_EQ(items[1].text, L"Sum");
}

TEST_F(MSPageTest, ApplyOnAPageNeverEditedMakesNoCall) {
  propstest::CountingOptions counting(first.get());
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {&counting}), S_OK);
  // Activation itself reads the object, so the count is taken after it and must not grow during
  // Apply.
  const int afterLoad = counting.calls;
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(counting.calls, afterLoad);
  // The counting object lives on the stack: the page lets go of it before it ends.
  page->Deactivate();
  // A count of 0 replaces the held objects with none. The array still has one element so that its
  // pointer is not null.
  page->SetObjects(0, std::vector<IUnknown*>{nullptr}.data());
}

TEST_F(MSPageTest, ARefusedChargeShowsTheEngineMessageAndKeepsThePageDirty) {
  storeFirst();
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {first.get()}), S_OK);
  dialog().type(1004, L"7");
  // 41 is one above the highest charge. The 7 typed before it is valid and shows how far the
  // writing got.
  dialog().type(1005, L"41");
  EXPECT_EQ(page->Apply(), kOutOfRange);
  EXPECT_EQ(dialog().focus(), 1005);
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, L"Processing Options");
  EXPECT_EQ(boxes.shown[0].icon, plat::ui::MessageIcon::Warning);
  EXPECT_EQ(boxes.shown[0].buttons, plat::ui::MessageButtons::Ok);
  EXPECT_NE(boxes.shown[0].text.find(L"40"), std::wstring::npos) << std::string(boxes.shown[0].text.begin(), boxes.shown[0].text.end());
  LONG count = 0;
  ms(first.get())->get_MinPeakCount(&count);
  EXPECT_EQ(count, 7);  // 1000 to 1004 were written before the refusal
  // No clean status follows, because the Apply failed.
  EXPECT_EQ(site.statuses, std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
}

TEST_F(MSPageTest, AnEmptyHalfWidthFailsBeforeAnythingIsWritten) {
  storeFirst();
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {first.get()}), S_OK);
  dialog().type(1001, L"99");
  dialog().type(1000, L"");
  EXPECT_EQ(page->Apply(), kBadDouble);
  EXPECT_EQ(dialog().focus(), 1000);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find(L"not a number"), std::wstring::npos);
  LONG points = 0;
  ms(first.get())->get_UncentroidingPointsPerDa(&points);
  // Still the value from storeFirst, not the 99 that was typed: the half width comes before this
  // field, and its failure ended the Apply.
  EXPECT_EQ(points, 20);
}

TEST_F(MSPageTest, TheUpDownMovesTheChargeWithinOneToForty) {
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {first.get()}), S_OK);
  auto& d = dialog();
  d.type(1005, L"39");
  // The test sets the position of the up-down control itself, so that each step starts from a
  // known value. From 39 the first step gives 40 and the second stays there; from 1 a step down
  // stays at 1.
  d.control(1006).position = 39;
  d.spin(1006, 1);
  EXPECT_EQ(d.text(1005), L"40");
  d.spin(1006, 1);
  EXPECT_EQ(d.text(1005), L"40");
  d.control(1006).position = 1;
  d.spin(1006, -1);
  EXPECT_EQ(d.text(1005), L"1");
}

TEST_F(MSPageTest, TheProtocolRefusesCallsOutOfOrder) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"RAXOProps.MSProcOptsPage", &clsid), S_OK);
  page = create<IPropertyPage>(clsid);
  const RECT rect{0, 0, 10, 10};
  // The page has neither a site nor objects yet, and the refusal must not leave a dialog in the
  // container.
  EXPECT_EQ(page->Activate(&container, &rect, 1), E_UNEXPECTED);
  EXPECT_EQ(container.page(), nullptr);
  EXPECT_EQ(page->Show(1), E_UNEXPECTED);

  EXPECT_EQ(page->SetPageSite(&site), S_OK);
  // A page that has a site refuses another one, even the same; the site has to be taken away with
  // a null pointer first.
  EXPECT_EQ(page->SetPageSite(&site), E_UNEXPECTED);

  IUnknown* good[] = {first.get()};
  EXPECT_EQ(page->SetObjects(1, good), S_OK);
  // A scan type is a valid COM object but not one this page can edit, which makes it the bad entry
  // of the list below.
  auto scanType = create<IUnknown>([] {
    CLSID id{};
    CLSIDFromProgID(L"RAXO.ScanType", &id);
    return id;
  }());
  IUnknown* bad[] = {second.get(), scanType.get()};
  // The list is refused as a whole although its first entry is suitable, and the earlier list
  // stays in use.
  EXPECT_EQ(page->SetObjects(2, bad), E_NOINTERFACE);
  EXPECT_EQ(page->SetObjects(1, nullptr), E_POINTER);
  EXPECT_EQ(page->Activate(&container, &rect, 1), S_OK);  // the first object is still held

  PROPPAGEINFO info{};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.cb, 28u);
  EXPECT_EQ(std::wstring(info.pszTitle), L"MS Processing");
  EXPECT_EQ(std::wstring(info.pszHelpFile), L"ParvexStrovel.chm");
  EXPECT_EQ(info.dwHelpContext, 0u);
  // The strings of GetPageInfo belong to the caller and come from the COM task allocator;
  // CoTaskMemFree also accepts a null pointer.
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  EXPECT_EQ(page->GetPageInfo(nullptr), E_POINTER);

  EXPECT_EQ(page->Help(L"/opt/help"), S_OK);
  // The directory given to Help and the help file's name are joined with a backslash, even after a
  // path with forward slashes.
  EXPECT_EQ(container.helpPath(), L"/opt/help\\ParvexStrovel.chm");
}

}  // namespace

namespace {

// The MS page over the fake options object, which records every setter called.
class MSPageOverFakeTest : public PageTest {
 protected:
  void openFake() { ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {fake.get()}), S_OK); }
};

TEST_F(MSPageOverFakeTest, ARefusedChargeStopsAfterEveryEarlierValueWasWritten) {
  openFake();
  dialog().type(1005, L"41");
  EXPECT_EQ(page->Apply(), kOutOfRange);
  // Only the charge was typed, yet all six setters are called. The refused one is in the list
  // because write() records the name before it runs the check.
  EXPECT_EQ(fakeState->writes, (std::vector<std::string>{"UncentroidingHalfWidth", "UncentroidingPointsPerDa",
                                                         "RegriddingPointsPerDa", "AggregationMethod",
                                                         "MinPeakCount", "MaxPeakCharge"}));
  ASSERT_EQ(boxes.shown.size(), 1u);
  // The options object's own description, from its error information.
  EXPECT_EQ(boxes.shown[0].text, L"The value is outside its valid range (1 to 40).");
  EXPECT_EQ(dialog().focus(), 1005);
}

TEST_F(MSPageOverFakeTest, AnEmptyHalfWidthWritesNothing) {
  openFake();
  dialog().type(1000, L"");
  EXPECT_EQ(page->Apply(), kBadDouble);
  // The fake records a setter even when it refuses the value, so an empty list proves that none
  // was called.
  EXPECT_TRUE(fakeState->writes.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            L"\"\" is not a number: type a decimal number in the notation of your regional settings.");
}

TEST_F(MSPageOverFakeTest, AFailureWithoutErrorInformationShowsTheSystemText) {
  struct Case {
    const char* what;
    bool readOnly;
    const wchar_t* charge;
    HRESULT expected;
    int focus;
  };
  // In the first case the charge itself is refused, so the focus goes to 1005. In the second the
  // charge is valid, but the first setter already fails on the read-only object, so the focus goes
  // to 1000.
  const Case cases[] = {
      {"no error information", false, L"41", kOutOfRange, 1005},
      {"a read-only object", true, L"4", E_ACCESSDENIED, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakeState->errorInfo = c.readOnly;  // a read-only object does describe its refusal
    fakeState->readOnly = c.readOnly;
    openFake();
    dialog().type(1005, c.charge);
    // The message box belongs to the fixture and keeps its records from one case to the next.
    boxes.shown.clear();
    EXPECT_EQ(page->Apply(), c.expected);
    EXPECT_EQ(dialog().focus(), c.focus);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, _com_error(c.expected).ErrorMessage());
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    // Each case opens a new page, so this one is deactivated and released first.
    closePage();
  }
}

TEST_F(MSPageOverFakeTest, TwoObjectsAreEachWrittenInFull) {
  auto otherState = std::make_shared<propstest::FakeOptionsState>();
  otherState->ms.minPeakCount = 77;
  auto other = propstest::FakeProcessingOptions::make(otherState);
  fakeState->ms.minPeakCount = 5;
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {fake.get(), other.get()}), S_OK);
  EXPECT_EQ(dialog().text(1004), L"5");
  EXPECT_EQ(otherState->calls, 0);  // only the first object is read
  dialog().type(1002, L"40");
  EXPECT_EQ(page->Apply(), S_OK);
  // One edited field still means six writes for each object.
  EXPECT_EQ(fakeState->writes.size(), 6u);
  EXPECT_EQ(otherState->writes, fakeState->writes);
  // The 77 was replaced by the 5 loaded from the first object, although nobody typed in that
  // field.
  EXPECT_EQ(otherState->ms.minPeakCount, 5);
  EXPECT_EQ(otherState->ms.regriddingPoints, 40);
  closePage();
}

}  // namespace
