// The processing-options sheet on a real (virtual) display: a host's call shows the frame with
// its four tabs and the MS page laid out from dialog 102. The PNG stays in the build folder
// (tests/window-shots/props_sheet_ms_page.png) to be looked at.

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
  std::remove(file.c_str());
  ASSERT_EQ(testsupport::runOnDisplay(PROPS_WINDOW_SHOT, display.display(), {file},
                                      {"HALVORN_REGISTRY_DIR=" + m_folder}),
            0);
  wxInitializer initializer;
  wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  ASSERT_TRUE(image.LoadFile(file, wxBITMAP_TYPE_PNG));
  // The page (612 x 315 pixels) with the tabs above it and the buttons below.
  EXPECT_GE(image.GetWidth(), 612);
  EXPECT_GT(image.GetHeight(), 315);
}

}  // namespace
