#include <fstream>
#include <iterator>
#include <regex>

#include "platform/com/safearray.h"
#include "props_test_support.h"

namespace {

const std::wstring kFromFile = L"If available, take charge from file";
const std::wstring kFromParent = L"Try to re-determine charge from parent scan";
const std::wstring kDefault = L"Use default charge(s)";

class MSMSPageTest : public propstest::PageTest {
 protected:
  com::ComPtr<IMSMSProcessingOptions2> msms() {
    com::ComPtr<IMSMSProcessingOptions> sub;
    EXPECT_EQ(first->get_MSMS(sub.put()), S_OK);
    return com::ComPtr<IMSMSProcessingOptions2>::queryFrom(sub.get());
  }
  void storeSources(const std::vector<LONG>& sources) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(sources.size()));
    for (LONG i = 0; i < static_cast<LONG>(sources.size()); ++i) {
      VARIANT element;
      VariantInit(&element);
      element.vt = VT_I4;
      element.lVal = sources[i];
      SafeArrayPutElement(array, &i, &element);
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = array;
    ASSERT_EQ(msms()->put_PrecursorChargeSources(value), S_OK);
    VariantClear(&value);
  }
  std::vector<LONG> storedSources() {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(msms()->get_PrecursorChargeSources(&value), S_OK);
    std::vector<LONG> sources;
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
  std::wstring selected(int id) {
    const auto& list = dialog().control(id);
    return list.selection < 0 ? L"<none>" : list.items[list.selection].text;
  }
  void openPage() { ASSERT_EQ(open(L"RAXOProps.MSMSProcOptsPage", {first.get()}), S_OK); }
};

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

  storeSources({1, 0});
  ASSERT_EQ(page->Activate(&container, nullptr, 1), E_POINTER);  // a new dialog needs its rectangle
  const RECT rect{0, 0, 612, 315};
  ASSERT_EQ(page->Activate(&container, &rect, 1), S_OK);
  EXPECT_EQ(selected(1015), kFromParent);
  EXPECT_EQ(selected(1016), kFromFile);
  EXPECT_EQ(texts(1017), std::vector<std::wstring>{kDefault});
  EXPECT_EQ(selected(1017), kDefault);
  EXPECT_TRUE(site.statuses.empty());
}

TEST_F(MSMSPageTest, ChoosingSourcesRefillsTheLaterChoicesAndApplyWritesThemInOrder) {
  storeSources({1, 0});
  openPage();
  dialog().choose(1015, 0);  // "If available, take charge from file"
  EXPECT_EQ(texts(1016), (std::vector<std::wstring>{kFromParent, kDefault}));
  EXPECT_EQ(selected(1016), kDefault);
  EXPECT_TRUE(texts(1017).empty());
  EXPECT_FALSE(dialog().isEnabled(1017));
  dialog().choose(1016, 0);
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(storedSources(), (std::vector<LONG>{0, 1}));

  dialog().choose(1015, 2);  // "Use default charge(s)"
  EXPECT_TRUE(texts(1016).empty());
  EXPECT_FALSE(dialog().isEnabled(1016));
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_TRUE(storedSources().empty());
}

TEST_F(MSMSPageTest, TheControlsFollowTheirRules) {
  ASSERT_EQ(msms()->SetPrecursorDefaultChargeRange(2, 3), S_OK);
  ASSERT_EQ(msms()->put_IgnoreSingleChargedPrecursor(VARIANT_TRUE), S_OK);
  ASSERT_EQ(msms()->put_UsePrecursorAsMaxCharge(VARIANT_FALSE), S_OK);
  openPage();
  auto& d = dialog();
  EXPECT_TRUE(d.isChecked(1022));
  d.type(1018, L"1");
  EXPECT_FALSE(d.isChecked(1022));
  EXPECT_FALSE(d.isEnabled(1022));
  d.type(1018, L"2");
  EXPECT_TRUE(d.isEnabled(1022));
  EXPECT_TRUE(d.isChecked(1022));

  d.control(1019).position = 3;
  d.spin(1019, 1);  // lower to 4, above the upper end 3
  EXPECT_EQ(d.text(1018), L"4");
  EXPECT_EQ(d.text(1020), L"4");
  d.control(1021).position = 4;
  d.spin(1021, -2);  // upper to 2, below the lower end 4
  EXPECT_EQ(d.text(1020), L"2");
  EXPECT_EQ(d.text(1018), L"2");

  EXPECT_TRUE(d.isEnabled(1012));
  d.press(1014);
  EXPECT_FALSE(d.isEnabled(1012));
}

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
    ASSERT_EQ(msms()->put_MaxPeakCharge(2), S_OK);
    ASSERT_EQ(msms()->put_UsePrecursorAsMaxCharge(VARIANT_FALSE), S_OK);
    ASSERT_EQ(msms()->put_MinPeakCount(1), S_OK);
    openPage();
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
      EXPECT_EQ(dialog().focus(), 1012);
      EXPECT_EQ(page->IsPageDirty(), S_OK);
    }
    page->Deactivate();
    page->SetPageSite(nullptr);
    page.reset();
  }
}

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
    std::ifstream in(path);
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  xml = std::regex_replace(xml, std::regex("<precursorDefaultCharges>[^<]*</precursorDefaultCharges>"),
                           "<precursorDefaultCharges>1 3</precursorDefaultCharges>");
  std::ofstream(path, std::ios::trunc) << xml;
  ASSERT_EQ(first->LoadFromFile(file), S_OK);
  SysFreeString(file);
  VARIANT_BOOL complete = VARIANT_TRUE;
  ASSERT_EQ(msms()->get_PrecursorDefChgRangeComplete(&complete), S_OK);
  ASSERT_EQ(complete, VARIANT_FALSE);

  openPage();
  EXPECT_EQ(dialog().text(1018), L"1");
  EXPECT_EQ(dialog().text(1020), L"3");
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
