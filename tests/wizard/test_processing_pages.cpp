// The data transformation, peak picking, search parameter and protein chemistry pages: the
// engine judges processing values before they are stored, the search fields' texts, and the
// choices among the server's lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_test_support.h"
#include "preferences/number_text.h"
#include "pal/code_cvt.h"
#include "pal/fixed_point_text.h"
#include "preferences/prop_page_data_file.h"
#include "preferences/prop_page_peak_picking.h"
#include "preferences/prop_page_protein_chemistry.h"
#include "preferences/prop_page_search.h"
#include "run_program.h"
#include "scripted_ui.h"
#include "preferences/wizard_preferences.h"

using namespace wizard;

namespace {

// Preferences with the engine's defaults, and a message box that records what it shows.
class PreferencePages : public apitest::ApiTest {
 protected:
  // The base SetUp runs first, and derived fixtures must call this one in the same way. The
  // context holds a pointer to the box, so the box is declared before the context and is destroyed
  // after it.
  void SetUp() override {
    apitest::ApiTest::SetUp();
    // Defaults are set afresh for each test, so a test writes just the values it is about. Some
    // checks lean on them: the refused charge test expects the untouched maxCharge to be 1.
    preferences.setDefaults(kGroupAll);
    context.ui.messageBox = &box;
  }
  // Asks the preferences again at each call, so a check after leave() reads what is stored now and
  // not an earlier copy. The result is dereferenced unchecked, so a current processing set must
  // exist.
  ProcessingPreferences& processing() { return *preferences.currentProcessing(); }

  WizardPreferences preferences;
  wiztest::ScriptedMessageBox box;
  WizardContext context;
};

}  // namespace

// leave() treats the two kinds of setting differently: the numbers go in together or not at all,
// while the profile or peak list choice is kept even when leave() returns false.
TEST_F(PreferencePages, DataTransformationRefusalStoresOnlyTheTextFileChoice) {
  processing().uncentroidPointsPerDa = 30;
  processing().uncentroidHalfWidth = 0.25;
  processing().regridPointsPerDa = 40;
  preferences.treatAsCentroided = 0;
  PropPageDataFile page(context, preferences);
  page.activate();
  EXPECT_EQ(page.text(PropPageDataFile::kHalfWidth), L"0.250");
  EXPECT_TRUE(page.isChecked(PropPageDataFile::kTreatAsProfile));
  // The 0 is what gets refused. The 50 typed beside it must be dropped as well: regridPointsPerDa
  // is still 40 afterwards.
  page.type(PropPageDataFile::kUncentroidPoints, L"0");
  page.type(PropPageDataFile::kRegridPoints, L"50");
  page.press(PropPageDataFile::kTreatAsPeakLists);
  EXPECT_FALSE(page.isChecked(PropPageDataFile::kTreatAsProfile));

  EXPECT_FALSE(page.leave());
  EXPECT_EQ(page.focus(), PropPageDataFile::kUncentroidPoints);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].icon, plat::ui::MessageIcon::Error);
  // Looks for the number alone, so the wording around it can change without breaking the test.
  EXPECT_NE(box.shown[0].text.find(L"1000"), std::wstring::npos) << "the engine's range text";
  EXPECT_EQ(processing().uncentroidPointsPerDa, 30);
  EXPECT_EQ(processing().regridPointsPerDa, 40);
  EXPECT_EQ(preferences.treatAsCentroided, 1);
}

TEST_F(PreferencePages, DataTransformationUnchangedValuesAreCheckedAndStoredAgain) {
  processing().aggregation = 1;
  // A full copy taken before the page exists. Comparing whole structs at the end also catches a
  // field that this page doesn't show or that changed on its way through the text.
  const ProcessingPreferences before = processing();
  PropPageDataFile page(context, preferences);
  page.activate();
  EXPECT_EQ(page.selectedText(PropPageDataFile::kAggregation), L"Sum all scans together");
  EXPECT_TRUE(page.leave());
  EXPECT_TRUE(page.confirm());
  EXPECT_TRUE(box.shown.empty());
  EXPECT_TRUE(processing() == before);
}

TEST_F(PreferencePages, DataTransformationStoresAcceptedValues) {
  PropPageDataFile page(context, preferences);
  page.activate();
  // Reading stops at the first character that can't belong to the number and skips the blank in
  // front: " 25abc" is accepted and stored as 25.
  page.type(PropPageDataFile::kUncentroidPoints, L" 25abc");
  page.type(PropPageDataFile::kHalfWidth, L"0.5");
  // The argument is a position in the list, not the stored value: position 0 ends up as
  // aggregation 1.
  page.choose(PropPageDataFile::kAggregation, 0);
  EXPECT_TRUE(page.leave());
  EXPECT_EQ(processing().uncentroidPointsPerDa, 25);
  EXPECT_DOUBLE_EQ(processing().uncentroidHalfWidth, 0.5);
  EXPECT_EQ(processing().aggregation, 1);  // the sorted list puts "Sum all scans together" first
}

TEST_F(PreferencePages, PeakPickingWidthRangeIsReportedOnItsFirstFieldAndNothingIsStored) {
  processing().baselineCorrect = 1;
  processing().rejectOutliers = 0;
  const ProcessingPreferences before = processing();
  PropPagePeakPicking page(context, preferences);
  page.activate();
  // The three widths are typed in falling order, 2 then 1.5 then 1, so no single field is wrong by
  // itself. The page has to pick one for the focus, and that is the minimum.
  page.type(PropPagePeakPicking::kWidthMin, L"2");
  page.type(PropPagePeakPicking::kWidthExpected, L"1.5");
  page.type(PropPagePeakPicking::kWidthMax, L"1");
  // Both boxes start from known opposite states (1 and 0) and are flipped. If the refused page
  // stored either of them, the comparison with the copy would fail.
  page.press(PropPagePeakPicking::kBaseline);
  page.press(PropPagePeakPicking::kRejectOutliers);
  EXPECT_FALSE(page.leave());
  EXPECT_EQ(page.focus(), PropPagePeakPicking::kWidthMin);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_FALSE(box.shown[0].text.empty());
  EXPECT_TRUE(processing() == before);
  // The bad widths are still in the fields, so confirming the page must fail just as leaving it
  // did.
  EXPECT_FALSE(page.confirm());
}

TEST_F(PreferencePages, PeakPickingStoresEveryValueWhenAllAreAccepted) {
  PropPagePeakPicking page(context, preferences);
  page.activate();
  // The widths must rise from minimum to expected to maximum (0.02, 0.2, 2), or the page would
  // refuse them as a group and none of the other values would be stored.
  const std::vector<std::pair<int, std::wstring>> typed{
      {PropPagePeakPicking::kMaxPeakCount, L"300"}, {PropPagePeakPicking::kMinPeakMz, L"150.5"},
      {PropPagePeakPicking::kMaxCharge, L"2"},      {PropPagePeakPicking::kWidthMin, L"0.02"},
      {PropPagePeakPicking::kWidthExpected, L"0.2"}, {PropPagePeakPicking::kWidthMax, L"2"},
      {PropPagePeakPicking::kCorrelation, L"0.6"},  {PropPagePeakPicking::kSignalNoise, L"4"}};
  for (const auto& [id, text] : typed) page.type(id, text);
  // The wanted state is worked out from the box before it is pressed, so the test holds whichever
  // way the default is set.
  const bool baseline = !page.isChecked(PropPagePeakPicking::kBaseline);
  page.press(PropPagePeakPicking::kBaseline);
  EXPECT_TRUE(page.leave());
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(processing().maxPeakCount, 300);
  EXPECT_DOUBLE_EQ(processing().minPeakMz, 150.5);
  EXPECT_EQ(processing().maxCharge, 2);
  EXPECT_DOUBLE_EQ(processing().peakWidthMin, 0.02);
  EXPECT_DOUBLE_EQ(processing().peakWidthExpected, 0.2);
  EXPECT_DOUBLE_EQ(processing().peakWidthMax, 2.0);
  EXPECT_DOUBLE_EQ(processing().correlationThreshold, 0.6);
  EXPECT_DOUBLE_EQ(processing().signalNoiseThreshold, 4.0);
  EXPECT_EQ(processing().baselineCorrect, baseline ? 1 : 0);
}

TEST_F(PreferencePages, PeakPickingRefusesACountOrChargeOutsideTheEnginesRange) {
  struct Case {
    int field;
    const wchar_t* text;
  };
  // 65537 is 65536 + 1, so cut to 16 bits it would pass as a charge of 1. As 1 is also the stored
  // default, the refusal and the focus are what prove the range check, not the final maxCharge.
  // "abc" has no leading digits, unlike the " 25abc" that the data transformation page accepts.
  for (const Case& c : {Case{PropPagePeakPicking::kMaxPeakCount, L"-1"}, Case{PropPagePeakPicking::kMaxCharge, L"65537"},
                        Case{PropPagePeakPicking::kCorrelation, L"abc"}}) {
    // A new page for each case loads the stored values again. Since the refused one was not
    // stored, each round has one bad field and adds one message box, three in all.
    PropPagePeakPicking page(context, preferences);
    page.activate();
    page.type(c.field, c.text);
    EXPECT_FALSE(page.leave()) << c.field;
    EXPECT_EQ(page.focus(), c.field);
  }
  EXPECT_EQ(box.shown.size(), 3u);
  EXPECT_EQ(processing().maxCharge, 1);
}

TEST_F(PreferencePages, WithoutTheEnginesOptionsObjectTheUserStaysOnThePage) {
  // Must come before the pages are used, as they need the engine to judge their values. Nothing is
  // typed here: the refusal comes from the missing engine alone, and the focus falls back to one
  // fixed field per page.
  ASSERT_EQ(apitest::unregisterEngine(), S_OK);
  PropPageDataFile dataFile(context, preferences);
  dataFile.activate();
  PropPagePeakPicking peakPicking(context, preferences);
  peakPicking.activate();
  EXPECT_FALSE(dataFile.leave());
  EXPECT_EQ(dataFile.focus(), PropPageDataFile::kUncentroidPoints);
  EXPECT_FALSE(peakPicking.leave());
  EXPECT_EQ(peakPicking.focus(), PropPagePeakPicking::kMaxPeakCount);
  ASSERT_EQ(box.shown.size(), 2u);
  EXPECT_FALSE(box.shown[0].text.empty());
}

TEST_F(PreferencePages, SearchFieldsShowAndStore) {
  // "2" is not the full text of an entry, but it selects "20" by its beginning. Leaving the page
  // then stores the full entry text.
  processing().reportCount = L"2";
  // 0.125 lies exactly between two steps of 0.01 and is shown rounded up as 0.13. leave() stores
  // what the field shows, so the preference itself becomes 0.13.
  processing().peptideTolerance = 0.125;
  processing().upperProteinMass = 0;
  // The unit is matched without regard to case, and the list's own spelling, "ppm", is what gets
  // stored back.
  processing().peptideToleranceUnit = L"PPM";
  processing().summary = 1;
  PropPageSearch page(context, preferences);
  page.activate();
  EXPECT_EQ(page.selectedText(PropPageSearch::kReportCount), L"20");
  EXPECT_EQ(page.text(PropPageSearch::kTolerance), L"0.13");
  EXPECT_EQ(page.text(PropPageSearch::kUpperProteinMass), L" 0");
  EXPECT_EQ(page.selectedText(PropPageSearch::kToleranceUnit), L"ppm");
  EXPECT_TRUE(page.isChecked(PropPageSearch::kFullSummary));
  page.press(PropPageSearch::kConciseSummary);
  EXPECT_TRUE(page.leave());
  EXPECT_EQ(processing().reportCount, L"20");
  EXPECT_DOUBLE_EQ(processing().peptideTolerance, 0.13);
  EXPECT_EQ(processing().peptideToleranceUnit, L"ppm");
  EXPECT_EQ(processing().summary, 2);
}

TEST_F(PreferencePages, SearchListsFallBackToTheirFirstEntry) {
  // "7" begins no entry, so the list falls back to its first one.
  processing().reportCount = L"7";
  processing().peptideToleranceUnit = L"";
  // This field shows no decimals, and the half is rounded up: 250.5 becomes 251.
  processing().upperProteinMass = 250.5;
  PropPageSearch page(context, preferences);
  page.activate();
  EXPECT_EQ(page.selectedText(PropPageSearch::kReportCount), L"AUTO");
  EXPECT_EQ(page.selectedText(PropPageSearch::kToleranceUnit), L"Da");
  EXPECT_EQ(page.text(PropPageSearch::kUpperProteinMass), L"251");
}

TEST(FixedPointText, AgreesWithPythonDecimalRoundingHalfUpOnTheExactBinaryValue) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // 0.125, 1000.0625 and -0.0625 are exact in binary, so they are true ties and round away from
  // zero. 2.675 is held as slightly less than 2.675, so it is no tie and gives 2.67.
  const Case cases[] = {{0.125, 2, "0.13"}, {2.675, 2, "2.67"}, {1000.0625, 3, "1000.063"}, {-0.0625, 3, "-0.063"}};
  // The arguments come in threes: value, decimals, formatted text. Decimal(float(x)) keeps the
  // exact binary value, and quantize rounds it to a step such as 0.01 for two decimals. Exit code
  // 0 means that every text agreed.
  std::string script =
      "import sys\nfrom decimal import Decimal, ROUND_HALF_UP\n"
      "a = sys.argv[1:]\n"
      "ok = all(str(Decimal(float(a[i])).quantize(Decimal(1).scaleb(-int(a[i+1])), rounding=ROUND_HALF_UP)) == a[i+2]"
      " for i in range(0, len(a), 3))\n"
      "sys.exit(0 if ok else 1)\n";
  std::vector<std::string> args{"/usr/bin/python3", "-c", script};
  for (const Case& c : cases) {
    EXPECT_EQ(PAL::formatFixed(c.value, c.decimals), c.expected);
    EXPECT_EQ(fixedText(c.value, c.decimals), PAL::fromUtf8(c.expected));
    // Seventeen decimals are enough for Python to read back the same double for these values. With
    // fewer, 2.675 could arrive as a different number and round another way.
    args.push_back(PAL::formatFixed(c.value, 17));
    args.push_back(std::to_string(c.decimals));
    args.push_back(PAL::formatFixed(c.value, c.decimals));
  }
  // Placed after the loop, so the comparisons with the expected texts have already run on a
  // machine without Python.
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  EXPECT_EQ(runProgram(args), 0);
}

namespace {

// The protein chemistry page over a server that lists two databases, two enzymes, two
// taxonomies and twelve modifications (M00 to M11).
class ProteinChemistryPage : public PreferencePages {
 protected:
  void SetUp() override {
    PreferencePages::SetUp();
    preferences.serverDatabases = {L"SwissProt", L"NCBInr"};
    preferences.serverEnzymes = {L"Trypsin", L"Lys-C"};
    preferences.serverTaxonomies = {L"All entries", L"Mammals"};
    preferences.serverModifications.clear();
    // Filled from M11 down to M00, so a page that didn't sort would be noticed. The leading zero
    // makes text order equal number order, which lets the tests use the list index as the
    // modification's number: index 2 is M02.
    for (int i = 11; i >= 0; --i) preferences.serverModifications.push_back(L"M" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i));
    // Written in lower case on purpose: the page must still find "NCBInr" and store the server's
    // spelling.
    preferences.database = L"ncbinr";
    preferences.enzyme = L"Lys-C";
    preferences.taxonomy = L"Mammals";
    preferences.missedCleavages = L"2";
    preferences.fixedModifications = {L"M01"};
    preferences.variableModifications = {L"M02", L"M03"};
  }
  static constexpr int kFixed = PropPageProteinChemistry::kFixedModifications;
  static constexpr int kVariable = PropPageProteinChemistry::kVariableModifications;
};

}  // namespace

TEST_F(ProteinChemistryPage, StoredChoicesAreSelectedAndStoredBack) {
  PropPageProteinChemistry page(context, preferences);
  page.activate();
  EXPECT_EQ(page.selectedText(PropPageProteinChemistry::kDatabase), L"NCBInr");
  EXPECT_EQ(page.selectedText(PropPageProteinChemistry::kEnzyme), L"Lys-C");
  EXPECT_EQ(page.selectedText(PropPageProteinChemistry::kTaxonomy), L"Mammals");
  EXPECT_EQ(page.selectedText(PropPageProteinChemistry::kMissedCleavages), L"2");
  EXPECT_EQ(page.control(kFixed).items.front().text, L"M00") << "the lists are sorted";
  EXPECT_EQ(page.selectedItems(kFixed), (std::vector<int>{1}));
  EXPECT_EQ(page.selectedItems(kVariable), (std::vector<int>{2, 3}));
  EXPECT_TRUE(page.leave());
  EXPECT_EQ(preferences.database, L"NCBInr");
  EXPECT_EQ(preferences.variableModifications, (std::vector<std::wstring>{L"M02", L"M03"}));
}

TEST_F(ProteinChemistryPage, UnlistedDatabaseResetsDatabaseAndEnzyme) {
  // An unlisted database resets the enzyme too, although "Lys-C" is on the server's list, while
  // the taxonomy keeps its choice. The fallback is the server's first entry, not the first by
  // alphabet: "SwissProt" comes before "NCBInr" here.
  preferences.database = L"Unknown";
  PropPageProteinChemistry page(context, preferences);
  page.activate();
  EXPECT_EQ(page.selectedText(PropPageProteinChemistry::kDatabase), L"SwissProt");
  EXPECT_EQ(page.selectedText(PropPageProteinChemistry::kEnzyme), L"Trypsin");
  EXPECT_EQ(page.selectedText(PropPageProteinChemistry::kTaxonomy), L"Mammals");
  page.leave();
  EXPECT_EQ(preferences.enzyme, L"Trypsin");
}

TEST_F(ProteinChemistryPage, EmptyServerListLeavesNoSelectionAndTheStoredValue) {
  // With nothing to choose from, the selection is -1, and leave() must then keep the stored
  // taxonomy and not overwrite it.
  preferences.serverTaxonomies.clear();
  PropPageProteinChemistry page(context, preferences);
  page.activate();
  EXPECT_EQ(page.control(PropPageProteinChemistry::kTaxonomy).selection, -1);
  page.leave();
  EXPECT_EQ(preferences.taxonomy, L"Mammals");
}

TEST_F(ProteinChemistryPage, FixedAndVariableListsExcludeEachOther) {
  PropPageProteinChemistry page(context, preferences);
  page.activate();
  // The lists start with 1 as fixed and 2 and 3 as variable. The latest pick wins in both
  // directions: fixed 2 takes 2 from the variable list, then variable 1 takes 1 from the fixed
  // list.
  page.pick(kFixed, 2, true);
  EXPECT_FALSE(page.isItemSelected(kVariable, 2));
  page.pick(kVariable, 1, true);
  EXPECT_FALSE(page.isItemSelected(kFixed, 1));
  page.setItemSelected(kVariable, 5, true);
  page.setItemSelected(kFixed, 6, true);
  page.loseFocus(kVariable);
  EXPECT_FALSE(page.isItemSelected(kFixed, 5));
  page.loseFocus(kFixed);
  EXPECT_TRUE(page.isItemSelected(kFixed, 6));
  EXPECT_FALSE(page.isItemSelected(kVariable, 6));
}

TEST_F(ProteinChemistryPage, TenthVariableModificationIsDeselectedWithMessage130) {
  // Both stored lists are emptied so that the count starts at zero and the picks below don't meet
  // a modification that is already chosen.
  preferences.fixedModifications.clear();
  preferences.variableModifications.clear();
  PropPageProteinChemistry page(context, preferences);
  page.activate();
  // Indexes 0 to 8 make nine choices, which pass silently. The tenth, index 9, is undone alone and
  // the nine before it stay selected and are stored.
  for (int index = 0; index < 9; ++index) page.pick(kVariable, index, true);
  EXPECT_TRUE(box.shown.empty());
  page.pick(kVariable, 9, true);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, L"Change settings");
  EXPECT_EQ(page.selectedItems(kVariable).size(), 9u);
  EXPECT_FALSE(page.isItemSelected(kVariable, 9));
  page.leave();
  EXPECT_EQ(preferences.variableModifications.size(), 9u);
}
