/*
 * Drives the MS/MS options page through its dialog controls and checks what it shows, what it asks
 * and what it stores. The first fixture puts values into `first` through its COM interface, opens
 * the page, edits controls, calls Apply and reads the values back. The second opens the same page
 * over a fake options object, whose replies can be malformed and whose log of writes shows which
 * setters Apply reached. In both, the stored state has to be in place before the page opens,
 * because activation is when the controls are filled.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

#include "platform/com/safearray.h"
#include "props_test_support.h"

namespace {

// These texts are matched against the items of the three source lists. File is stored as 0 and
// parent scan as 1; the default choice ends the list and is not stored, so choosing it first gives
// an empty array.
const std::wstring kFromFile = L"If available, take charge from file";
const std::wstring kFromParent = L"Try to re-determine charge from parent scan";
const std::wstring kDefault = L"Use default charge(s)";

class MSMSPageTest : public propstest::PageTest {
 protected:
  // Fetches the sub-object from `first` on each call, so a read after Apply goes through the
  // options object again. The check is an EXPECT because an ASSERT can't be used in a function
  // that returns a value.
  com::ComPtr<IMSMSProcessingOptions2> msms() {
    com::ComPtr<IMSMSProcessingOptions> sub;
    EXPECT_EQ(first->get_MSMS(sub.put()), S_OK);
    return com::ComPtr<IMSMSProcessingOptions2>::queryFrom(sub.get());
  }
  // The order of the vector is the order of preference: {1, 0} makes list 1015 show the parent
  // scan and 1016 the file. An empty vector becomes an array with no elements, not a null pointer.
  void storeSources(const std::vector<LONG>& sources) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(sources.size()));
    for (LONG i = 0; i < static_cast<LONG>(sources.size()); ++i) {
      VARIANT element;
      VariantInit(&element);
      element.vt = VT_I4;
      element.lVal = sources[i];
      // The array takes its own copy of the element. A VT_I4 owns no memory, so the local needs no
      // clearing.
      SafeArrayPutElement(array, &i, &element);
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = array;
    ASSERT_EQ(msms()->put_PrecursorChargeSources(value), S_OK);
    // The variant owns the array, so clearing it also destroys the array.
    VariantClear(&value);
  }
  std::vector<LONG> storedSources() {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(msms()->get_PrecursorChargeSources(&value), S_OK);
    std::vector<LONG> sources;
    // An empty array from 0 has the upper bound -1 as well, so starting there makes the loop run
    // zero times both for no elements and for a bound that could not be read.
    LONG upper = -1;
    SafeArrayGetUBound(value.parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      VARIANT element;
      VariantInit(&element);
      SafeArrayGetElement(value.parray, &i, &element);
      EXPECT_EQ(element.vt, VT_I4);
      sources.push_back(element.lVal);
    }
    VariantClear(&value);
    return sources;
  }
  std::vector<std::wstring> texts(int id) {
    std::vector<std::wstring> result;
    for (const auto& item : dialog().control(id).items) result.push_back(item.text);
    return result;
  }
  // A negative selection means that nothing is chosen; it is tested first because it can't be used
  // as an index.
  std::wstring selected(int id) {
    const auto& list = dialog().control(id);
    return list.selection < 0 ? L"<none>" : list.items[list.selection].text;
  }
  void openPage() { ASSERT_EQ(open(L"RAXOProps.MSMSProcOptsPage", {first.get()}), S_OK); }
};

// Each list offers the sources that the lists before it have not used, plus the default. With
// nothing stored the first list stands on the default, which leaves the later two empty and
// disabled.
TEST_F(MSMSPageTest, StoredChargeSourcesFillTheChoices) {
  storeSources({});
  openPage();
  EXPECT_EQ(texts(1015), (std::vector<std::wstring>{kFromFile, kFromParent, kDefault}));
  EXPECT_EQ(selected(1015), kDefault);
  EXPECT_TRUE(texts(1016).empty());
  EXPECT_FALSE(dialog().isEnabled(1016));
  EXPECT_TRUE(texts(1017).empty());
  EXPECT_FALSE(dialog().isEnabled(1017));
  page->Deactivate();

  // The new sources are stored while no dialog exists, so the next activation has to read them
  // afresh. The refused Activate in between must leave the page able to be activated again.
  storeSources({1, 0});
  ASSERT_EQ(page->Activate(&container, nullptr, 1), E_POINTER);  // a new dialog needs its rectangle
  // This is the page's own size in pixels, 408 by 194 dialog units converted.
  const RECT rect{0, 0, 612, 315};
  ASSERT_EQ(page->Activate(&container, &rect, 1), S_OK);
  EXPECT_EQ(selected(1015), kFromParent);
  EXPECT_EQ(selected(1016), kFromFile);
  // Parent scan and file are taken by the first two lists, so only the default is left for the
  // third.
  EXPECT_EQ(texts(1017), std::vector<std::wstring>{kDefault});
  EXPECT_EQ(selected(1017), kDefault);
  // Filling controls from stored values is not an edit, so the site must not hear of a change.
  EXPECT_TRUE(site.statuses.empty());
}

// The second argument of choose is a position in the list as it is now, not a stored source
// number. Changing an earlier list refills the later ones, so the same position can mean another
// source afterwards.
TEST_F(MSMSPageTest, ChoosingSourcesRefillsTheLaterChoicesAndApplyWritesThemInOrder) {
  storeSources({1, 0});
  openPage();
  dialog().choose(1015, 0);  // "If available, take charge from file"
  EXPECT_EQ(texts(1016), (std::vector<std::wstring>{kFromParent, kDefault}));
  // The file was selected here until the first list took it; the refilled list falls back to the
  // default rather than moving on to the parent scan.
  EXPECT_EQ(selected(1016), kDefault);
  EXPECT_TRUE(texts(1017).empty());
  EXPECT_FALSE(dialog().isEnabled(1017));
  // Position 0 is now the parent scan, since the file has left this list. The two choices are
  // therefore stored as {0, 1}.
  dialog().choose(1016, 0);
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(storedSources(), (std::vector<LONG>{0, 1}));

  // Position 2 is the default, which ends the order of preference: the parent scan chosen in 1016
  // is dropped and Apply stores no sources.
  dialog().choose(1015, 2);  // "Use default charge(s)"
  EXPECT_TRUE(texts(1016).empty());
  EXPECT_FALSE(dialog().isEnabled(1016));
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_TRUE(storedSources().empty());
}

// Control 1018 holds the lower end of the default charge range and 1020 the upper, with the arrows
// 1019 and 1021 beside them. Box 1022 ignores singly charged precursors, which makes sense only
// while the range starts above 1.
TEST_F(MSMSPageTest, TheControlsFollowTheirRules) {
  ASSERT_EQ(msms()->SetPrecursorDefaultChargeRange(2, 3), S_OK);
  ASSERT_EQ(msms()->put_IgnoreSingleChargedPrecursor(VARIANT_TRUE), S_OK);
  ASSERT_EQ(msms()->put_UsePrecursorAsMaxCharge(VARIANT_FALSE), S_OK);
  openPage();
  auto& d = dialog();
  EXPECT_TRUE(d.isChecked(1022));
  // A lower end of 1 brings single charges into the range, so the box loses its tick and is
  // disabled. Typing 2 brings the tick back, so the page has to remember it while the box is
  // disabled.
  d.type(1018, L"1");
  EXPECT_FALSE(d.isChecked(1022));
  EXPECT_FALSE(d.isEnabled(1022));
  d.type(1018, L"2");
  EXPECT_TRUE(d.isEnabled(1022));
  EXPECT_TRUE(d.isChecked(1022));

  // The arrow's position is set by hand so that the step starts from a known number: 3 + 1 gives
  // 4, and the upper end is pulled up to match.
  d.control(1019).position = 3;
  d.spin(1019, 1);  // lower to 4, above the upper end 3
  EXPECT_EQ(d.text(1018), L"4");
  EXPECT_EQ(d.text(1020), L"4");
  // Here 4 - 2 gives 2, below the lower end, which is pulled down. The end being moved wins and
  // the other follows, so the range can't be turned round.
  d.control(1021).position = 4;
  d.spin(1021, -2);  // upper to 2, below the lower end 4
  EXPECT_EQ(d.text(1020), L"2");
  EXPECT_EQ(d.text(1018), L"2");

  EXPECT_TRUE(d.isEnabled(1012));
  // Ticking the use of the precursor's charge makes the typed maximum in 1012 meaningless, so that
  // field is disabled.
  d.press(1014);
  EXPECT_FALSE(d.isEnabled(1012));
}

// An arrow that moves the other end of the default charge range runs the enabling rule of
// "ignore singly charged" as typing does: the upper arrow taking the lower end down to 1
// unticks and disables the box, so Apply writes the range without reaching the assertion that
// a single charge is both selected and ignored; the lower arrow taking it up again gives the
// box back its tick.
TEST_F(MSMSPageTest, ArrowsThatMoveTheOtherEndKeepIgnoreSinglyOutOfReach) {
  ASSERT_EQ(msms()->SetPrecursorDefaultChargeRange(2, 2), S_OK);
  ASSERT_EQ(msms()->put_IgnoreSingleChargedPrecursor(VARIANT_TRUE), S_OK);
  openPage();
  auto& d = dialog();
  ASSERT_TRUE(d.isEnabled(1022));
  ASSERT_TRUE(d.isChecked(1022));
  // The step takes the upper end from 2 to 1 and drags the lower end along, so the enabling rule
  // has to run although nobody touched 1018.
  d.spin(1021, -1);  // upper to 1, below the lower end 2
  EXPECT_EQ(d.text(1018), L"1");
  EXPECT_EQ(d.text(1020), L"1");
  EXPECT_FALSE(d.isEnabled(1022));
  EXPECT_FALSE(d.isChecked(1022));
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_TRUE(boxes.shown.empty());
  // The starting values differ from the expected 1, 1 and VARIANT_FALSE, so a getter that left its
  // argument alone would fail the checks below.
  SHORT lower = 0;
  SHORT upper = 0;
  VARIANT_BOOL ignore = VARIANT_TRUE;
  EXPECT_EQ(msms()->get_MinPrecursorDefaultCharge(&lower), S_OK);
  EXPECT_EQ(msms()->get_MaxPrecursorDefaultCharge(&upper), S_OK);
  EXPECT_EQ(msms()->get_IgnoreSingleChargedPrecursor(&ignore), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(ignore, VARIANT_FALSE);

  // The lower end goes from 1 to 2 and takes the upper with it. The tick returns even though Apply
  // has just stored VARIANT_FALSE, so the remembered tick outlives an Apply.
  d.spin(1019, 1);  // lower to 2, above the upper end 1
  EXPECT_EQ(d.text(1018), L"2");
  EXPECT_EQ(d.text(1020), L"2");
  EXPECT_TRUE(d.isEnabled(1022));
  EXPECT_TRUE(d.isChecked(1022));
}

// Yes switches to the precursor's charge and leaves the stored maximum at 2, not the typed 3.
// Cancel makes Apply fail with E_FAIL and keeps the edits pending.
TEST_F(MSMSPageTest, AFragmentChargeAboveTwoPrompts) {
  struct Case {
    int answer;
    HRESULT expected;
    bool usePrecursor;
  };
  const Case cases[] = {
      {plat::ui::kAnswerYes, S_OK, true},
      {plat::ui::kAnswerCancel, E_FAIL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Both rounds work on the same `first`, and the Yes round changes the flag and the peak count,
    // so the starting values are stored again each time. The flag must be off for 1012 to be
    // enabled.
    ASSERT_EQ(msms()->put_MaxPeakCharge(2), S_OK);
    ASSERT_EQ(msms()->put_UsePrecursorAsMaxCharge(VARIANT_FALSE), S_OK);
    ASSERT_EQ(msms()->put_MinPeakCount(1), S_OK);
    openPage();
    // This second edit shows how far Apply got: the count of 9 is stored after Yes, while after
    // Cancel it is still 1, so the question comes before that write.
    dialog().type(1011, L"9");
    dialog().type(1012, L"3");
    boxes.shown.clear();
    boxes.answers = {c.answer};
    EXPECT_EQ(page->Apply(), c.expected);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              L"The maximum charge state for fragment ions exceeds the recommended limit of 2.  Use the precursor "
              L"charge as the maximum instead?");
    EXPECT_EQ(boxes.shown[0].caption, L"Processing Options");
    EXPECT_EQ(boxes.shown[0].icon, plat::ui::MessageIcon::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, plat::ui::MessageButtons::YesNoCancel);
    SHORT charge = 0;
    VARIANT_BOOL use = VARIANT_FALSE;
    LONG count = 0;
    msms()->get_MaxPeakCharge(&charge);
    msms()->get_UsePrecursorAsMaxCharge(&use);
    msms()->get_MinPeakCount(&count);
    EXPECT_EQ(charge, 2);
    EXPECT_EQ(use != VARIANT_FALSE, c.usePrecursor);
    EXPECT_EQ(count, c.answer == plat::ui::kAnswerYes ? 9 : 1);
    if (c.answer == plat::ui::kAnswerYes) {
      EXPECT_TRUE(dialog().isChecked(1014));
      EXPECT_FALSE(dialog().isEnabled(1012));
    } else {
      // After a Cancel the user is put back at the field in question, and S_OK from IsPageDirty
      // says that there are still changes to apply.
      EXPECT_EQ(dialog().focus(), 1012);
      EXPECT_EQ(page->IsPageDirty(), S_OK);
    }
    // The dialog is taken down first, then the page lets go of its site, and only then is the page
    // released; the next round opens a new one.
    page->Deactivate();
    page->SetPageSite(nullptr);
    page.reset();
  }
}

// The question depends on the charge being edited, not on its size: a stored 3 is above the limit
// of 2, yet saving another field must not bring up the prompt.
TEST_F(MSMSPageTest, AStoredChargeOfThreeLeftAloneBringsNoPrompt) {
  ASSERT_EQ(msms()->put_MaxPeakCharge(3), S_OK);
  ASSERT_EQ(msms()->put_UsePrecursorAsMaxCharge(VARIANT_FALSE), S_OK);
  openPage();
  dialog().type(1011, L"8");
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MSMSPageTest, DefaultChargesWithAGapPromptAndOkFillsIt) {
  // The engine's setter always stores a whole range: a gap comes from a saved file.
  ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
  const std::string path = m_folder + "/options.xml";
  BSTR file = SysAllocString(std::wstring(path.begin(), path.end()).c_str());
  ASSERT_EQ(first->SaveToFile(file), S_OK);
  std::string xml;
  {
    // The enclosing block closes the input stream before the same file is opened again for
    // writing.
    std::ifstream in(path);
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Whatever charges were saved become 1 and 3, so 2 is missing. The pattern stops at the next tag
  // and so stays within this one element.
  xml = std::regex_replace(xml, std::regex("<precursorDefaultCharges>[^<]*</precursorDefaultCharges>"),
                           "<precursorDefaultCharges>1 3</precursorDefaultCharges>");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path, std::ios::trunc) << xml;
  ASSERT_EQ(first->LoadFromFile(file), S_OK);
  SysFreeString(file);
  // Checks that the gap survived loading; without it the prompt would have no cause. The variable
  // starts as VARIANT_TRUE so that the getter has to change it.
  VARIANT_BOOL complete = VARIANT_TRUE;
  ASSERT_EQ(msms()->get_PrecursorDefChgRangeComplete(&complete), S_OK);
  ASSERT_EQ(complete, VARIANT_FALSE);

  openPage();
  EXPECT_EQ(dialog().text(1018), L"1");
  EXPECT_EQ(dialog().text(1020), L"3");
  // The edit is to neither end of the range, yet Apply still has to ask before it fills the gap.
  dialog().type(1023, L"0.5");
  boxes.answers = {plat::ui::kAnswerOk};
  EXPECT_EQ(page->Apply(), S_OK);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            L"Some of the values in the default precursor charge range are currently missing and will be added.");
  EXPECT_EQ(boxes.shown[0].buttons, plat::ui::MessageButtons::OkCancel);
  ASSERT_EQ(msms()->get_PrecursorDefChgRangeComplete(&complete), S_OK);
  EXPECT_NE(complete, VARIANT_FALSE);
}

}  // namespace

namespace {

using propstest::FakeOptionsState;

// The MS/MS page over the fake options object.
class MSMSPageOverFakeTest : public MSMSPageTest {
 protected:
  // Returns the result instead of asserting it, so that tests can also expect the page to refuse
  // to open.
  HRESULT openFake() { return open(L"RAXOProps.MSMSProcOptsPage", {fake.get()}); }
};

// A stored value filled in by `fill`, as the options object answers it.
using Reply = std::function<void(VARIANT*)>;

// Takes over the elements: each is copied into the array and then cleared, which frees the string
// of a VT_BSTR element. With a lower bound of 1, the first element goes to index 1.
SAFEARRAY* variantsOf(std::vector<VARIANT> elements, LONG lowerBound = 0) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(elements.size()));
  for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
    LONG index = lowerBound + i;
    SafeArrayPutElement(array, &index, &elements[i]);
    VariantClear(&elements[i]);
  }
  return array;
}

VARIANT i4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// The string belongs to whoever receives the variant; variantsOf frees it after copying.
VARIANT text(const wchar_t* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value);
  return v;
}

// Takes a function rather than a finished array, so each call hands out a new one that the
// receiver can destroy. The type is written as given and has to agree with the elements of the
// array that `make` builds.
Reply arrayReply(std::function<SAFEARRAY*()> make, VARTYPE type = VT_ARRAY | VT_VARIANT) {
  return [make, type](VARIANT* out) {
    out->parray = make();
    out->vt = type;
  };
}

TEST_F(MSMSPageOverFakeTest, BadlyStoredChargeSourcesFailActivate) {
  struct Case {
    const char* what;
    Reply reply;
    HRESULT expected;
  };
  // A wrong container is E_INVALIDARG, and an element that can't be read as a number is a type
  // mismatch. Source 5 is numeric but matches no item, and four sources are more than the three
  // lists can hold.
  const Case cases[] = {
      {"a number, not an array", [](VARIANT* out) { *out = i4(1); }, E_INVALIDARG},
      {"an array of VT_I4, not of VARIANT",
       arrayReply([] { return SafeArrayCreateVector(VT_I4, 0, 2); }, VT_ARRAY | VT_I4), E_INVALIDARG},
      {"a two-dimensional array",
       arrayReply([] {
         // Each bound gives the element count and then the lower bound, so this is a 2 by 2 array
         // from 0 with VARIANT elements: only the number of dimensions is wrong.
         SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
         return SafeArrayCreate(VT_VARIANT, 2, bounds);
       }),
       E_INVALIDARG},
      {"an array from 1", arrayReply([] { return variantsOf({i4(1)}, 1); }), E_INVALIDARG},
      {"an element that is no number", arrayReply([] { return variantsOf({text(L"file")}); }), DISP_E_TYPEMISMATCH},
      {"a source without an item", arrayReply([] { return variantsOf({i4(5)}); }), E_FAIL},
      {"more sources than choices", arrayReply([] { return variantsOf({i4(0), i4(1), i4(-2), i4(1)}); }),
       static_cast<HRESULT>(0x80040400u)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakeState->chargeSourcesReply = c.reply;
    EXPECT_EQ(openFake(), c.expected);
    // S_FALSE means not dirty: a failed activation must not leave changes to apply.
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    closePage();
  }
}

// The empty first element takes up no list, so source 1 lands in 1015 instead of leaving it blank
// and moving to 1016.
TEST_F(MSMSPageOverFakeTest, EmptyElementsOfTheStoredSourcesAreSkipped) {
  fakeState->chargeSourcesReply = arrayReply([] {
    VARIANT empty;
    VariantInit(&empty);
    return variantsOf({empty, i4(1)});
  });
  ASSERT_EQ(openFake(), S_OK);
  EXPECT_EQ(selected(1015), kFromParent);
  EXPECT_EQ(texts(1016), (std::vector<std::wstring>{kFromFile, kDefault}));
  EXPECT_EQ(selected(1016), kDefault);
}

// The array as it was handed to the options object.
struct SentArray {
  // The defaults are values that a proper array would not give, so a sent variant that holds no
  // array fails the checks instead of passing by chance.
  VARTYPE vt = VT_EMPTY;
  UINT dims = 0;
  VARTYPE elementType = VT_EMPTY;
  LONG lower = -1;
  std::vector<VARIANT> elements;
};

// Copies the shape and elements of the sent variant without changing it. Anything that is not an
// array, or has a null pointer, returns early with only the type filled in.
SentArray sentArray(const VARIANT& sent) {
  SentArray result;
  result.vt = sent.vt;
  if ((sent.vt & VT_ARRAY) == 0 || sent.parray == nullptr) return result;
  result.dims = SafeArrayGetDim(sent.parray);
  SafeArrayGetVartype(sent.parray, &result.elementType);
  LONG upper = -1;
  SafeArrayGetLBound(sent.parray, 1, &result.lower);
  SafeArrayGetUBound(sent.parray, 1, &upper);
  // Starts from the real lower bound, so an array that wrongly began at 1 would still be read in
  // full and fail only on its bound.
  for (LONG i = result.lower; i <= upper; ++i) {
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(sent.parray, &i, &element);
    result.elements.push_back(element);
  }
  return result;
}

TEST_F(MSMSPageOverFakeTest, ApplySendsAOneDimensionalArrayOfI4FromZero) {
  fakeState->chargeSources = {};
  ASSERT_EQ(openFake(), S_OK);
  dialog().choose(1015, 1);  // "Try to re-determine charge from parent scan"
  // With the parent scan taken, position 0 of the second list is the file, so the array sent is
  // {1, 0}.
  dialog().choose(1016, 0);  // "If available, take charge from file"
  ASSERT_EQ(page->Apply(), S_OK);
  SentArray sent = sentArray(*fakeState->sentChargeSources);
  EXPECT_EQ(sent.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(sent.dims, 1u);
  EXPECT_EQ(sent.elementType, VT_VARIANT);
  EXPECT_EQ(sent.lower, 0);
  ASSERT_EQ(sent.elements.size(), 2u);
  EXPECT_EQ(sent.elements[0].vt, VT_I4);
  EXPECT_EQ(sent.elements[0].lVal, 1);
  EXPECT_EQ(sent.elements[1].vt, VT_I4);
  EXPECT_EQ(sent.elements[1].lVal, 0);
  EXPECT_EQ(fakeState->chargeSources, (std::vector<LONG>{1, 0}));

  // Choosing the default still sends a VARIANT array, one with no elements, rather than an empty
  // variant.
  dialog().choose(1015, 2);  // "Use default charge(s)"
  ASSERT_EQ(page->Apply(), S_OK);
  sent = sentArray(*fakeState->sentChargeSources);
  EXPECT_EQ(sent.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(sent.dims, 1u);
  EXPECT_TRUE(sent.elements.empty());
  EXPECT_TRUE(fakeState->chargeSources.empty());
}

// Yes writes the flag alone, No writes the flag again as false together with the typed 3, and
// Cancel writes nothing. The log of setters tells No from Yes even where a stored value stays the
// same.
TEST_F(MSMSPageOverFakeTest, TheFragmentChargePromptDecidesWhatIsWritten) {
  struct Case {
    int answer;
    HRESULT expected;
    bool writesUsePrecursor;
    bool writesMaxCharge;
  };
  const Case cases[] = {
      {plat::ui::kAnswerYes, S_OK, true, false},
      {plat::ui::kAnswerNo, S_OK, true, true},
      {plat::ui::kAnswerCancel, E_FAIL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The fake's state lasts from round to round, so the log and both values are reset before the
    // page reads them.
    fakeState->writes.clear();
    fakeState->msms.maxPeakCharge = 2;
    fakeState->usePrecursorAsMaxCharge = false;
    ASSERT_EQ(openFake(), S_OK);
    dialog().type(1012, L"3");
    boxes.shown.clear();
    boxes.answers = {c.answer};
    EXPECT_EQ(page->Apply(), c.expected);
    EXPECT_EQ(boxes.shown.size(), 1u);  // the prompt, and no box after a Cancel
    const auto& w = fakeState->writes;
    EXPECT_EQ(std::count(w.begin(), w.end(), "UsePrecursorAsMaxCharge") != 0, c.writesUsePrecursor);
    EXPECT_EQ(std::count(w.begin(), w.end(), "MaxPeakCharge") != 0, c.writesMaxCharge);
    if (c.answer == plat::ui::kAnswerCancel) {
      EXPECT_TRUE(w.empty());
      EXPECT_EQ(dialog().focus(), 1012);
    }
    EXPECT_EQ(fakeState->msms.maxPeakCharge, c.answer == plat::ui::kAnswerNo ? 3 : 2);
    EXPECT_EQ(fakeState->usePrecursorAsMaxCharge, c.answer == plat::ui::kAnswerYes);
    closePage();
  }
}

TEST_F(MSMSPageOverFakeTest, DefaultChargesWithAGapAreFilledOnlyAfterOk) {
  // Cancel comes first and must leave {1, 3} as it is, including no write of the unrelated edit in
  // 1011; OK then adds the missing 2.
  for (int answer : {plat::ui::kAnswerCancel, plat::ui::kAnswerOk}) {
    SCOPED_TRACE(answer);
    fakeState->defaultCharges = {1, 3};
    fakeState->writes.clear();
    ASSERT_EQ(openFake(), S_OK);
    EXPECT_EQ(dialog().text(1018), L"1");
    EXPECT_EQ(dialog().text(1020), L"3");
    dialog().type(1011, L"4");
    boxes.shown.clear();
    boxes.answers = {answer};
    const HRESULT hr = page->Apply();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              L"Some of the values in the default precursor charge range are currently missing and will be added.");
    if (answer == plat::ui::kAnswerOk) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(fakeState->defaultCharges, (std::set<SHORT>{1, 2, 3}));
    } else {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(dialog().focus(), 1020);
      EXPECT_TRUE(fakeState->writes.empty());
    }
    closePage();
  }
}

}  // namespace
