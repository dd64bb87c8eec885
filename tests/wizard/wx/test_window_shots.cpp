// The wizard's windows on a real (virtual) display: a screenshot of the main window shows the
// drop area's text in RGB(200, 0, 0). The PNGs stay in the build folder.

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/init.h>

#include <string>
#include <vector>

#include "api_test_support.h"
#include "display_program.h"
#include "xvfb_display.h"

namespace {

// Runs the shot program with `shotArguments` on `display`, its registry in `registry` (none:
// the default); its exit status.
int shoot(const std::string& display, std::vector<std::string> shotArguments, const std::string& registry = "") {
  std::vector<std::string> environment;
  if (!registry.empty()) environment.push_back("HALVORN_REGISTRY_DIR=" + registry);
  return testsupport::runOnDisplay(WIZARD_WINDOW_SHOT, display, std::move(shotArguments), std::move(environment));
}

std::size_t pixelsOf(const wxImage& image, unsigned char red, unsigned char green, unsigned char blue) {
  std::size_t count = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) == red && image.GetGreen(x, y) == green && image.GetBlue(x, y) == blue) ++count;
  return count;
}

TEST(WindowShotTest, MainWindowShowsTheDropAreaTextInRed) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const std::string file = std::string(WIZARD_SHOT_DIR) + "/main_window.png";
  ASSERT_EQ(shoot(display.display(), {"main", file}), 0);
  wxInitializer initializer;
  wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  ASSERT_TRUE(image.LoadFile(file, wxBITMAP_TYPE_PNG));
  EXPECT_EQ(image.GetWidth(), 480);
  EXPECT_GT(pixelsOf(image, 200, 0, 0), 100u);
}

}  // namespace

namespace {

TEST(WindowShotTest, JobDialogGrowsWhenShowingDetails) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const std::string before = std::string(WIZARD_SHOT_DIR) + "/processing_collapsed.png";
  const std::string after = std::string(WIZARD_SHOT_DIR) + "/processing_expanded.png";
  ASSERT_EQ(shoot(display.display(), {"processing", before, after}), 0);
  wxInitializer initializer;
  wxImage::AddHandler(new wxPNGHandler);
  wxImage collapsed, expanded;
  ASSERT_TRUE(collapsed.LoadFile(before, wxBITMAP_TYPE_PNG));
  ASSERT_TRUE(expanded.LoadFile(after, wxBITMAP_TYPE_PNG));
  EXPECT_GT(expanded.GetHeight(), collapsed.GetHeight());
  EXPECT_EQ(expanded.GetWidth(), collapsed.GetWidth());
}

}  // namespace

namespace {

// The preferences sheet over a registry of the test's own, with the engine registered there.
class PreferencesSheetShot : public apitest::ApiTest {
 protected:
  std::string shot(const char* name) { return std::string(WIZARD_SHOT_DIR) + "/" + name; }
};

TEST_F(PreferencesSheetShot, OpensOnTheServerPage) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const std::string file = shot("preferences_server_page.png");
  ASSERT_EQ(shoot(display.display(), {"preferences", file}, m_folder), 0);
  wxInitializer initializer;
  wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  ASSERT_TRUE(image.LoadFile(file, wxBITMAP_TYPE_PNG));
  EXPECT_GT(image.GetWidth(), 400);
  EXPECT_GT(image.GetHeight(), 300);
}

TEST_F(PreferencesSheetShot, RefusingPageKeepsItsTabWithTheFocusOnItsField) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  EXPECT_EQ(shoot(display.display(), {"refusal", shot("preferences_refusal.png")}, m_folder), 0);
}

}  // namespace
