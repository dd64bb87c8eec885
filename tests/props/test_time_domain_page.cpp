/*
 * Exercises the time-domain page: loading, applying, and what happens when a value is refused. One
 * fixture stores known values in the engine's options, opens the page over them, types into
 * controls and reads the engine again after Apply. A second one opens the page over a fake object
 * whose recorded writes show the order of the setters. Both rest on Apply writing control by
 * control and stopping at the first refusal, without undoing earlier writes.
 */
#include "props_test_support.h"

namespace {

// The codes have the top bit set, so as an `HRESULT` they are negative and count as failures. The
// cast is needed because the literals are unsigned.
constexpr HRESULT kMinAboveMax = static_cast<HRESULT>(0x80040419u);
constexpr HRESULT kOutOfRange = static_cast<HRESULT>(0x8004041Bu);
constexpr HRESULT kBadDouble = static_cast<HRESULT>(0x80040441u);

// The tests fill this by position: `{100, 5000, 0.5, 3, 2}` is a mass range of 100 to 5000, a
// tolerance of 0.5, 3 intermediate scans and at least 2 scans in a group.
struct Stored {
  double minMass, maxMass, tolerance;
  LONG intermediate, minScans;
};

class TimeDomainPageTest : public propstest::PageTest {
 protected:
  com::ComPtr<ITimeDomainOptions> td() {
    com::ComPtr<ITimeDomainOptions> sub;
    // `EXPECT` rather than `ASSERT`, which cannot be used in a function that returns a value.
    EXPECT_EQ(first->get_TimeDomain(sub.put()), S_OK);
    return sub;
  }
  Stored stored() {
    Stored s{};
    auto sub = td();
    sub->get_MinPrecursorMass(&s.minMass);
    sub->get_MaxPrecursorMass(&s.maxMass);
    sub->get_PrecursorGroupingTolerance(&s.tolerance);
    sub->get_MaxIntermediateScans(&s.intermediate);
    sub->get_MinScansInGroup(&s.minScans);
    return s;
  }
  // The values are stored before the page is opened, because the page shows what it finds in the
  // object at that point.
  void openWith(const Stored& s) {
    auto sub = td();
    ASSERT_EQ(sub->SetPrecursorMassRange(s.minMass, s.maxMass), S_OK);
    ASSERT_EQ(sub->put_PrecursorGroupingTolerance(s.tolerance), S_OK);
    ASSERT_EQ(sub->put_MaxIntermediateScans(s.intermediate), S_OK);
    ASSERT_EQ(sub->put_MinScansInGroup(s.minScans), S_OK);
    ASSERT_EQ(open(L"RAXOProps.TimeDomainProcOptsPage", {first.get()}), S_OK);
  }
};

TEST_F(TimeDomainPageTest, LoadsAndWritesEveryValue) {
  openWith({100, 5000, 0.5, 3, 2});
  auto& d = dialog();
  EXPECT_EQ(d.text(1025), L"100");
  EXPECT_EQ(d.text(1026), L"5000");
  EXPECT_EQ(d.text(1027), L"0.5");
  EXPECT_EQ(d.text(1028), L"3");
  EXPECT_EQ(d.text(1029), L"2");
  d.type(1025, L"200");
  d.type(1028, L"0");  // no intermediate scan is a valid choice
  d.type(1029, L"4");
  EXPECT_EQ(page->Apply(), S_OK);
  const Stored s = stored();
  EXPECT_DOUBLE_EQ(s.minMass, 200);
  EXPECT_DOUBLE_EQ(s.maxMass, 5000);
  EXPECT_EQ(s.intermediate, 0);
  EXPECT_EQ(s.minScans, 4);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TimeDomainPageTest, RefusedValuesStopAtTheirControl) {
  struct Case {
    int control;
    std::wstring text;
    HRESULT expected;
    int focus;
    bool massWritten;  // the mass range reached the engine before the failure
  };
  // Each case also types 5500 as the maximum mass and 9 as the minimum scans. A minimum of 6000 is
  // above 5500, so the range is refused and the stored maximum stays 5000. With 101 scans or an
  // empty tolerance the range has already been written, so 5500 remains. The 9 never arrives.
  const Case cases[] = {
      {1025, L"6000", kMinAboveMax, 1025, false},
      {1028, L"101", kOutOfRange, 1028, true},
      {1027, L"", kBadDouble, 1027, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Restores the engine's values for every case, since an earlier one may have left its 5500
    // there.
    openWith({100, 5000, 0.5, 3, 2});
    dialog().type(1026, L"5500");
    dialog().type(1029, L"9");
    dialog().type(c.control, c.text);
    // Drops earlier boxes, so the count below covers this Apply alone.
    boxes.shown.clear();
    EXPECT_EQ(page->Apply(), c.expected);
    EXPECT_EQ(dialog().focus(), c.focus);
    // `S_OK` means dirty: after a refusal the page still has edits to apply.
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(boxes.shown.size(), 1u);
    const Stored s = stored();
    EXPECT_DOUBLE_EQ(s.maxMass, c.massWritten ? 5500 : 5000);
    EXPECT_EQ(s.minScans, 2);  // nothing after the failing control
    page->Deactivate();
    page->SetPageSite(nullptr);
    page.reset();
  }
}

TEST_F(TimeDomainPageTest, AToleranceWithTheOtherLocalesSeparatorFails) {
  const auto german = propstest::germanLocale();
  if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed (setup.sh generates it with localedef)";
  // The pages take the user's default locale, named by the environment, when they are made.
  const char* before = getenv("LC_ALL");
  // Copied because the pointer from `getenv` may no longer be valid after `setenv`.
  const std::string previous = before != nullptr ? before : "";
  setenv("LC_ALL", std::locale(*german).name().c_str(), 1);
  openWith({100, 5000, 0.5, 3, 2});
  // The page has been made by now, so the environment can be put back before any check. An unset
  // variable is unset again, not left as an empty one.
  if (before != nullptr) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(dialog().text(1027), L"0,5");
  dialog().type(1027, L"0.25");
  EXPECT_EQ(page->Apply(), kBadDouble);
  EXPECT_EQ(dialog().focus(), 1027);
  dialog().type(1027, L"0,25");
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_DOUBLE_EQ(stored().tolerance, 0.25);
}

}  // namespace

namespace {

class TimeDomainPageOverFakeTest : public propstest::PageTest {};

TEST_F(TimeDomainPageOverFakeTest, ARefusalStopsTheWritesAtItsControl) {
  struct Case {
    int control;
    std::wstring text;
    HRESULT expected;
    std::vector<std::string> writes;
  };
  // The refused setter is itself in the expected list, so the fake records the attempt even when
  // it fails. For 101 scans the list ends with `MaxIntermediateScans`, and `MinScansInGroup` is
  // missing.
  const Case cases[] = {
      {1025, L"20000", kMinAboveMax, {"SetPrecursorMassRange"}},
      {1028, L"101", kOutOfRange, {"SetPrecursorMassRange", "PrecursorGroupingTolerance", "MaxIntermediateScans"}},
      {1028, L"0", S_OK,
       {"SetPrecursorMassRange", "PrecursorGroupingTolerance", "MaxIntermediateScans", "MinScansInGroup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // The fake's state is shared by all cases, so the writes of the previous one must be dropped.
    fakeState->writes.clear();
    ASSERT_EQ(open(L"RAXOProps.TimeDomainProcOptsPage", {fake.get()}), S_OK);
    dialog().type(c.control, c.text);
    EXPECT_EQ(page->Apply(), c.expected);
    EXPECT_EQ(fakeState->writes, c.writes);
    if (FAILED(c.expected)) {
      EXPECT_EQ(dialog().focus(), c.control);
    }
    closePage();
  }
  // Holds because the accepted 0 is the last case; a case added after it could change the value.
  EXPECT_EQ(fakeState->maxIntermediateScans, 0);
}

}  // namespace
