// The data transformation and peak picking pages over the scripted fake engine: the order of
// the setters the pages call, the engine's own error texts, and an options object that cannot
// be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_engine_script.h"
#include "platform/com/runtime.h"
#include "preferences/prop_page_data_file.h"
#include "preferences/prop_page_peak_picking.h"
#include "scripted_ui.h"
#include "test_folder.h"
#include "preferences/wizard_preferences.h"

using namespace wizard;

namespace {

class FakeEnginePages : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = makeTestFolderWithRegistry("wizfakepages") + "/registry";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(fake_engine::registerInto(registry), S_OK);
    fake_engine::writeScript(registry, "");
    preferences.setDefaults(kGroupAll);
    context.ui.messageBox = &box;
  }
  void TearDown() override { CoUninitialize(); }

  // The page's next checks follow `script`; the call log starts empty.
  void script(const std::string& lines) { fake_engine::writeScript(registry, lines); }
  std::vector<std::string> calls(const std::vector<std::string>& names = {}) const {
    return fake_engine::calls(registry, names);
  }
  ProcessingPreferences& processing() { return *preferences.currentProcessing(); }

  std::string registry;
  WizardPreferences preferences;
  wiztest::ScriptedMessageBox box;
  WizardContext context;
};

}  // namespace

TEST_F(FakeEnginePages, DataTransformationShowsTheEnginesTextAndStoresOnlyTheTextFileChoice) {
  processing().uncentroidPointsPerDa = 30;
  preferences.treatAsCentroided = 0;
  PropPageDataFile page(context, preferences);
  page.activate();
  script("range UncentroidingPointsPerDa 1 1000 Points per Da lie between %1 and %2.\n");
  page.type(PropPageDataFile::kUncentroidPoints, L"0");
  page.type(PropPageDataFile::kHalfWidth, L"0.3");
  page.press(PropPageDataFile::kTreatAsPeakLists);
  EXPECT_FALSE(page.leave());
  EXPECT_EQ(page.focus(), PropPageDataFile::kUncentroidPoints);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, L"Points per Da lie between 1 and 1000.");
  EXPECT_EQ(calls({"put_UncentroidingPointsPerDa", "put_UncentroidingHalfWidth", "put_RegriddingPointsPerDa"}),
            (std::vector<std::string>{"put_UncentroidingPointsPerDa 0"}));
  EXPECT_EQ(processing().uncentroidPointsPerDa, 30);
  EXPECT_DOUBLE_EQ(processing().uncentroidHalfWidth, 0.2);
  EXPECT_EQ(preferences.treatAsCentroided, 1);
}

TEST_F(FakeEnginePages, DataTransformationLeftUnchangedIsCheckedAgainAndStoresTheSameValues) {
  const ProcessingPreferences before = processing();
  PropPageDataFile page(context, preferences);
  page.activate();
  script("");
  EXPECT_TRUE(page.leave());
  EXPECT_EQ(calls({"create_ProcessingOptions", "put_UncentroidingPointsPerDa", "put_UncentroidingHalfWidth",
                   "put_RegriddingPointsPerDa"}),
            (std::vector<std::string>{"create_ProcessingOptions", "put_UncentroidingPointsPerDa 20",
                                      "put_UncentroidingHalfWidth 0.2", "put_RegriddingPointsPerDa 20"}));
  EXPECT_TRUE(processing() == before);
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(FakeEnginePages, PeakPickingAsksTheEngineInItsOrderAndRefusesAWidthMinimumAboveTheMaximum) {
  const ProcessingPreferences before = processing();
  PropPagePeakPicking page(context, preferences);
  page.activate();
  page.type(PropPagePeakPicking::kWidthMin, L"2");
  page.press(PropPagePeakPicking::kRejectOutliers);
  script("");
  EXPECT_FALSE(page.leave());
  EXPECT_EQ(page.focus(), PropPagePeakPicking::kWidthMin);
  EXPECT_EQ(calls({"put_MaxIterations", "SetFilteringPeakMZRange", "put_MaxPeakCharge", "SetPeakWidthRange",
                   "put_FilteringThreshold"}),
            (std::vector<std::string>{"put_MaxIterations 500", "SetFilteringPeakMZRange 100 100000",
                                      "put_MaxPeakCharge 1", "SetPeakWidthRange 2 0.1 1"}));
  EXPECT_EQ(box.shown.size(), 1u);
  EXPECT_TRUE(processing() == before);
}

TEST_F(FakeEnginePages, AnOptionsObjectThatCannotBeMadeKeepsTheUserOnEitherPage) {
  PropPageDataFile dataFile(context, preferences);
  dataFile.activate();
  PropPagePeakPicking peakPicking(context, preferences);
  peakPicking.activate();
  for (const char* line : {"fail create_ProcessingOptions E_FAIL No options today\n",
                           "fail get_PeakSelection E_FAIL No peak selection\n"}) {
    script(line);
    box.shown.clear();
    EXPECT_FALSE(peakPicking.leave()) << line;
    EXPECT_EQ(peakPicking.focus(), PropPagePeakPicking::kMaxPeakCount);
    EXPECT_FALSE(dataFile.leave()) << line;
    EXPECT_EQ(dataFile.focus(), PropPageDataFile::kUncentroidPoints);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_FALSE(box.shown[0].text.empty());
  }
}
