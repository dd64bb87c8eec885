// The processing-options sheet on a real (virtual) display: a host's call shows the frame with
// its four tabs and the MS page laid out from dialog 102, and a click on the second tab shows
// the MS/MS page. The PNGs stay in the build folder (tests/window-shots/props_sheet_*.png) to
// be looked at.

#include <wx/image.h>
#include <wx/init.h>

#include "display_program.h"
#include "props_test_support.h"
#include "xvfb_display.h"

namespace {

class PropsWindowShotTest : public apitest::ApiTest {};

TEST_F(PropsWindowShotTest, TheSheetShowsTheMsPageInAFrame) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  ASSERT_EQ(propstest::registerPages(), S_OK);
  const std::string file = std::string(PROPS_SHOT_DIR) + "/props_sheet_ms_page.png";
  const std::string msmsFile = std::string(PROPS_SHOT_DIR) + "/props_sheet_msms_page.png";
  std::remove(file.c_str());
  std::remove(msmsFile.c_str());
  const std::vector<std::string> registry{"HALVORN_REGISTRY_DIR=" + m_folder};
  ASSERT_EQ(testsupport::runOnDisplay(PROPS_WINDOW_SHOT, display.display(), {file, "ms"}, registry), 0);
  ASSERT_EQ(testsupport::runOnDisplay(PROPS_WINDOW_SHOT, display.display(), {msmsFile, "msms"}, registry), 0);
  wxInitializer initializer;
  wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  ASSERT_TRUE(image.LoadFile(file, wxBITMAP_TYPE_PNG));
  // The page (612 x 315 pixels) with the tabs above it and the buttons below.
  EXPECT_GE(image.GetWidth(), 612);
  EXPECT_GT(image.GetHeight(), 315);
  wxImage msms;
  ASSERT_TRUE(msms.LoadFile(msmsFile, wxBITMAP_TYPE_PNG));
  EXPECT_GE(msms.GetWidth(), 612);
  EXPECT_GT(msms.GetHeight(), 315);
}

// Each page laid out so that every control has room at the display's font: nothing cut, none
// over another or across a group's border (the shot program judges the laid-out rectangles).
// The shots stay as tests/window-shots/props_page_<tab>.png.
class PropsPageLayoutTest : public apitest::ApiTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PropsPageLayoutTest, EveryControlHasRoomAndNoneOverlaps) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  ASSERT_EQ(propstest::registerPages(), S_OK);
  const std::string file = std::string(PROPS_SHOT_DIR) + "/props_page_" + GetParam() + ".png";
  std::remove(file.c_str());
  EXPECT_EQ(testsupport::runOnDisplay(PROPS_WINDOW_SHOT, display.display(), {file, GetParam()},
                                      {"HALVORN_REGISTRY_DIR=" + m_folder}),
            0);
}

INSTANTIATE_TEST_SUITE_P(Tabs, PropsPageLayoutTest, ::testing::Values("ms", "msms", "time", "peaks"));

}  // namespace
