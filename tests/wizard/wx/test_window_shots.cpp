// The wizard's windows on a real (virtual) display: a screenshot of the main window shows the
// drop area's text in RGB(200, 0, 0). The PNGs stay in the build folder.

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/init.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "api_test_support.h"
#include "preferences/preference_page_ids.h"
#include "display_program.h"
#include "xvfb_display.h"

namespace {

// The desktop's font for the windows of a shot: the toolkit's default, and twice its size (a
// desktop's "large text" is 1.25 times the default).
constexpr const char* kFonts[] = {"Sans 10", "Sans 20"};
// The preference pages also at a desktop's "large text" and between.
constexpr const char* kPageFonts[] = {"Sans 10", "Sans 12", "Sans 16", "Sans 20"};

// The small screens a dialog must fit at the large font: VGA and SVGA, with no panels.
constexpr const char* kSmallScreens[] = {"640x480x24", "800x600x24"};

// A shot's file name for `mode` on the screen `screen` at Sans 20.
std::string smallScreenShot(const std::string& mode, const std::string& screen) {
  return std::string(WIZARD_SHOT_DIR) + "/" + mode + "_sans20_" + screen.substr(0, screen.rfind('x')) + ".png";
}

// The GTK settings folder (XDG_CONFIG_HOME) of a desktop whose font is `font`, made under `base`.
std::string fontSettings(const std::string& base, const std::string& font) {
  const std::string folder = base + "/config";
  std::filesystem::create_directories(folder + "/gtk-3.0");
  std::ofstream(folder + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-font-name=" << font << "\n";
  return folder;
}

// Runs the shot program with `shotArguments` on `display`, its registry in `registry` (none:
// the default) and the desktop's font `font` (none: the toolkit's default); its exit status.
int shoot(const std::string& display, std::vector<std::string> shotArguments, const std::string& registry = "",
          const std::string& font = "") {
  // The update dialog's checker keeps its settings in a registry of the build folder, removed
  // after the shot, unless the caller names one; so is the font's settings folder.
  const std::string scratch = std::string(WIZARD_SHOT_DIR) + "/scratch-" + std::to_string(::getpid());
  const std::string registryFolder = registry.empty() ? scratch + "/registry" : registry;
  std::vector<std::string> environment{"HALVORN_REGISTRY_DIR=" + registryFolder};
  if (!font.empty()) environment.push_back("XDG_CONFIG_HOME=" + fontSettings(scratch, font));
  const int status = testsupport::runOnDisplay(WIZARD_WINDOW_SHOT, display, std::move(shotArguments), environment);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}

// A test's name for a dialog case at a font: "update_Sans20".
template <class Case>
std::string dialogAtFont(const ::testing::TestParamInfo<std::tuple<Case, const char*>>& info) {
  std::string name = std::string(std::get<0>(info.param).mode) + "_";
  for (const char c : std::string(std::get<1>(info.param)))
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

// A font as a shot's file name carries it: "Sans 20" gives "sans20".
std::string fontTag(const std::string& font) {
  std::string tag;
  for (const char c : font)
    if (c != ' ') tag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tag;
}

// A shot's file name for `mode` at `font` ("Sans 20" gives "<mode>_sans20.png").
std::string shotFile(const std::string& mode, const std::string& font) {
  return std::string(WIZARD_SHOT_DIR) + "/" + mode + "_" + fontTag(font) + ".png";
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

wxImage loadShot(const std::string& file) {
  wxImage image;
  image.LoadFile(file, wxBITMAP_TYPE_PNG);
  return image;
}

// The small dialogs open at their designed size or larger, as their texts need at the
// desktop's font (progress at the size it takes once shown), with no text cut.
struct SmallDialogCase {
  const char* mode;
  int width;
  int height;
};

class SmallDialogShotTest : public ::testing::TestWithParam<std::tuple<SmallDialogCase, const char*>> {};

TEST_P(SmallDialogShotTest, OpensWithRoomForItsTextsWithTextDrawn) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const SmallDialogCase& dialog = std::get<0>(GetParam());
  const std::string font = std::get<1>(GetParam());
  const std::string file = shotFile(dialog.mode, font);
  ASSERT_EQ(shoot(display.display(), {dialog.mode, file}, "", font), 0) << "5: a label or button is cut";
  wxInitializer initializer;
  wxImage::AddHandler(new wxPNGHandler);
  const wxImage image = loadShot(file);
  ASSERT_TRUE(image.IsOk());
  EXPECT_GE(image.GetWidth(), dialog.width);
  EXPECT_GE(image.GetHeight(), dialog.height);
  // Text is drawn in black on the dialog's lighter background.
  EXPECT_GT(pixelsOf(image, 0, 0, 0) + pixelsOf(image, 46, 52, 54), 20u) << dialog.mode;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SmallDialogShotTest,
                         ::testing::Combine(::testing::Values(SmallDialogCase{"progress", 320, 90},
                                                              SmallDialogCase{"update", 420, 230},
                                                              SmallDialogCase{"entry", 300, 110}),
                                            ::testing::ValuesIn(kFonts)),
                         dialogAtFont<SmallDialogCase>);

// Dialogs that grow: the job dialog when it shows its details, the login for a new password.
struct GrowingDialogCase {
  const char* mode;
  const char* before;
  const char* after;
};

class GrowingDialogShotTest : public ::testing::TestWithParam<std::tuple<GrowingDialogCase, const char*>> {};

// Both before and after, at the default font and at twice it, no text is cut.
TEST_P(GrowingDialogShotTest, GrowsDownAndNeverNarrows) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const GrowingDialogCase& dialog = std::get<0>(GetParam());
  const std::string font = std::get<1>(GetParam());
  const std::string before = shotFile(dialog.before, font);
  const std::string after = shotFile(dialog.after, font);
  ASSERT_EQ(shoot(display.display(), {dialog.mode, before, after}, "", font), 0) << "5: a label or button is cut";
  wxInitializer initializer;
  wxImage::AddHandler(new wxPNGHandler);
  const wxImage small = loadShot(before);
  const wxImage grown = loadShot(after);
  ASSERT_TRUE(small.IsOk());
  ASSERT_TRUE(grown.IsOk());
  EXPECT_GT(grown.GetHeight(), small.GetHeight());
  // A caption that grows (the login's OK becomes "Change Password") may widen the dialog;
  // it never narrows.
  EXPECT_GE(grown.GetWidth(), small.GetWidth());
}

// A long error in the job dialog is shown whole, wrapped over as many lines as it needs.
TEST(JobErrorShotTest, ALongErrorIsWrappedAndShownWhole) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  EXPECT_EQ(shoot(display.display(), {"job_error", std::string(WIZARD_SHOT_DIR) + "/processing_long_error.png"}), 0);
}

// A long error of the engine after peak picking has run a while is wrapped with room for every
// line (not cut to its first line); a huge one is shown as a bounded excerpt, the dialog within
// the screen.
TEST(JobErrorShotTest, AnEngineErrorAfterPeakPickingIsShownWithinTheScreen) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  for (const char* length : {"600", "250000"}) {
    const std::string file = std::string(WIZARD_SHOT_DIR) + "/processing_engine_error_" + length + ".png";
    EXPECT_EQ(shoot(display.display(), {"job_error", file, length}), 0)
        << length << " characters; 3: the text shown differs, 5: a control is cut or the dialog is too high";
  }
}

// A login refused with 250 KB of "errorstring": the box fits the screen, the log keeps the text.
TEST(MessageBoxShotTest, AHugeServerTextGivesABoxWithinTheScreen) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  EXPECT_EQ(shoot(display.display(), {"long_box"}), 0)
      << "3: the box is larger than the screen, 4: the log lacks the text, 5: no box showed";
}

// The login typed into at once, as a person does: the password goes into the password field
// (not the user name), the new password after "Change..." into its field, and every label and
// button shows its whole text in both modes.
TEST(DialogKeysTest, TheLoginTakesThePasswordTypedAtOnce) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const int status = shoot(display.display(), {"login_keys"});
  if (status == 77) GTEST_SKIP() << "no XTEST on the display";
  EXPECT_EQ(status, 0) << "3: the password went elsewhere, 4: the new password was lost, 5: a window did not show, "
                          "6: a text is cut";
}

// File Open on an XMASS data folder, driven through GTK's own chooser as a person drives it:
// going into the folder with the XMASS filter chooses it at once ("open_folder"); inside the
// folder, the XMASS filter lists "fid", which opens as XMASS ("open_marker").
class FileDialogTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FileDialogTest, AnXmassFolderIsChosenThroughTheChooser) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const std::string base = std::string(WIZARD_SHOT_DIR) + "/" + GetParam();
  const std::string folder = base + "/1SRef";
  std::filesystem::create_directories(folder);
  for (const char* name : {"acqu", "acqus", "fid"}) std::ofstream(folder + "/" + name) << "x";
  EXPECT_EQ(shoot(display.display(), {GetParam(), folder}, base + "/registry"), 0);
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

INSTANTIATE_TEST_SUITE_P(Roads, FileDialogTest, ::testing::Values("open_folder", "open_marker"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A result page the browser did not open: the whole address can be selected and copied.
TEST(ResultAddressShotTest, TheWholeAddressCanBeSelected) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  EXPECT_EQ(shoot(display.display(), {"result_address", std::string(WIZARD_SHOT_DIR) + "/result_address.png"}), 0);
}

// A dialog opened while the job dialog is open belongs to the job dialog, so the always-on-top
// main window is never brought up over the job dialog.
TEST(DialogOwnerTest, ADialogOpenedOverTheJobDialogBelongsToIt) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  EXPECT_EQ(shoot(display.display(), {"owner"}), 0);
}

// While the main window is always on top, the job dialog and a dialog opened over it stay above
// it too (as message boxes do), so that no dialog waiting for an answer is hidden behind it.
TEST(DialogOwnerTest, DialogsStayAboveAnAlwaysOnTopMainWindow) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  EXPECT_EQ(shoot(display.display(), {"above"}), 0);
}

// Every dialog at Sans 20 on a small screen, and the update and login dialogs at Sans 28 too:
// mapped within the screen (it used to be centred by the size its texts asked for, the update
// dialog at -114,-14 on 640x480), its texts wrapped, none cut, and every control that takes the
// focus in sight once it has it (at Sans 28 on 640x480 the update dialog was laid out 650 pixels
// high, its buttons below the screen; after "Change..." the login reached 6 pixels below it).
struct SmallScreenCase {
  const char* mode;
  int shots;  // the shot files the mode takes
};

void PrintTo(const SmallScreenCase& dialog, std::ostream* out) { *out << dialog.mode; }

class SmallScreenDialogTest
    : public ::testing::TestWithParam<std::tuple<SmallScreenCase, const char*, const char*>> {};

TEST_P(SmallScreenDialogTest, TheDialogIsMappedWithinTheScreen) {
  const SmallScreenCase& dialog = std::get<0>(GetParam());
  const std::string screen = std::get<1>(GetParam());
  const std::string font = std::get<2>(GetParam());
  testsupport::XvfbDisplay display(screen);
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  std::vector<std::string> arguments{dialog.mode};
  for (int shot = 0; shot < dialog.shots; ++shot) {
    std::string file = smallScreenShot(std::string(dialog.mode) + "_" + std::to_string(shot), screen);
    if (font != "Sans 20") file.replace(file.find("_sans20_"), 8, "_" + fontTag(font) + "_");
    arguments.push_back(file);
  }
  EXPECT_EQ(shoot(display.display(), arguments, "", font), 0)
      << "5: the dialog or a control reaches outside the screen, a text is cut, or a control with the focus is out "
         "of sight";
}

std::string smallScreenCaseName(const ::testing::TestParamInfo<std::tuple<SmallScreenCase, const char*, const char*>>& info) {
  const std::string screen = std::get<1>(info.param);
  const std::string font = std::get<2>(info.param);
  return std::string(std::get<0>(info.param).mode) + "_" + screen.substr(0, screen.rfind('x')) +
         (font == "Sans 20" ? "" : "_" + fontTag(font));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SmallScreenDialogTest,
    ::testing::Combine(::testing::Values(SmallScreenCase{"update", 1}, SmallScreenCase{"progress", 1},
                                         SmallScreenCase{"entry", 1}, SmallScreenCase{"login", 2},
                                         SmallScreenCase{"processing", 2}, SmallScreenCase{"job_error", 1},
                                         SmallScreenCase{"result_address", 1}),
                       ::testing::ValuesIn(kSmallScreens), ::testing::Values("Sans 20")),
    smallScreenCaseName);

INSTANTIATE_TEST_SUITE_P(LargestFont, SmallScreenDialogTest,
                         ::testing::Combine(::testing::Values(SmallScreenCase{"update", 1}, SmallScreenCase{"login", 2}),
                                            ::testing::ValuesIn(kSmallScreens), ::testing::Values("Sans 28")),
                         smallScreenCaseName);

INSTANTIATE_TEST_SUITE_P(Dialogs, GrowingDialogShotTest,
                         ::testing::Combine(::testing::Values(GrowingDialogCase{"processing", "processing_collapsed",
                                                                                "processing_expanded"},
                                                              GrowingDialogCase{"login", "login", "login_change"}),
                                            ::testing::ValuesIn(kFonts)),
                         dialogAtFont<GrowingDialogCase>);

}  // namespace

namespace {

// The preferences sheet over a registry of the test's own, with the engine registered there.
class PreferencesSheetShot : public apitest::ApiTest {
 protected:
  std::string shot(const char* name) { return std::string(WIZARD_SHOT_DIR) + "/" + name; }
};

// Each page of the sheet opened on its own tab, at the desktop fonts of kPageFonts: every
// control has the room it needs (every field is as wide as its value), none lies over another
// or across a group's border, and all nine tab captions are in sight (the shot program judges
// the laid-out rectangles). The shots stay as preferences_page_<id>_<font>.png.
class PreferencesPageShot : public PreferencesSheetShot,
                            public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

TEST_P(PreferencesPageShot, EveryControlHasRoomAndEveryTabIsInSight) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const int page = std::get<0>(GetParam());
  const std::string font = std::get<1>(GetParam());
  const std::string file = shotFile("preferences_page_" + std::to_string(page), font);
  EXPECT_EQ(shoot(display.display(), {"preferences", file, std::to_string(page)}, m_folder, font), 0)
      << "3: another tab shows, 5: a control (or a field's value) is cut or over another, 6: a tab is out of sight";
}

INSTANTIATE_TEST_SUITE_P(Pages, PreferencesPageShot,
                         ::testing::Combine(::testing::ValuesIn(wizard::kPreferencePageOrder.begin(),
                                                                wizard::kPreferencePageOrder.end()),
                                            ::testing::ValuesIn(kPageFonts)));

// Every page of the sheet, walked with Tab on a small screen at a large font and on a large
// screen at the smallest and largest fonts (one run of the shot program walks all nine pages):
// the sheet is mapped within the screen, its OK and Cancel with it; no control cut and every
// field as wide as its value; a page larger than the room left for it scrolls both ways, and
// each control the focus reaches by Tab is scrolled into sight, as the sheet's own image shows.
// Sans 20 on 640x480 left the server page's protocol radios, security name and password below
// the page and its URL cut at the right, with no scroll bar and Tab moving the focus unseen; at
// Sans 28 on 1920x1080 the peak picking page showed "0.01(" for 0.010.
struct SheetScreen {
  const char* screen;
  const char* font;
};

void PrintTo(const SheetScreen& at, std::ostream* out) { *out << at.screen << " " << at.font; }

class SmallScreenSheetTest : public PreferencesSheetShot, public ::testing::WithParamInterface<SheetScreen> {};

TEST_P(SmallScreenSheetTest, EveryControlReachedByTabIsInSight) {
  const SheetScreen& at = GetParam();
  testsupport::XvfbDisplay display(at.screen);
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const std::string screen = at.screen;
  const std::string file = std::string(WIZARD_SHOT_DIR) + "/preferences_tabs_" + fontTag(at.font) + "_" +
                           screen.substr(0, screen.rfind('x')) + ".png";
  const int status = shoot(display.display(), {"sheet_tabs", file}, m_folder, at.font);
  if (status == 77) GTEST_SKIP() << "no XTEST on the display";
  EXPECT_EQ(status, 0) << "3: a page could not be chosen or took no focus, 5: a control is cut or out of sight, or "
                          "the sheet reaches outside the screen";
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenSheetTest,
                         ::testing::Values(SheetScreen{"640x480x24", "Sans 20"}, SheetScreen{"640x480x24", "Sans 28"},
                                           SheetScreen{"800x600x24", "Sans 20"}, SheetScreen{"800x600x24", "Sans 28"},
                                           SheetScreen{"1024x768x24", "Sans 8"}, SheetScreen{"1920x1080x24", "Sans 28"}),
                         [](const ::testing::TestParamInfo<SheetScreen>& info) {
                           const std::string screen = info.param.screen;
                           return screen.substr(0, screen.rfind('x')) + "_" + fontTag(info.param.font);
                         });

TEST_F(PreferencesSheetShot, OpensOnTheServerPage) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const std::string file = shot("preferences_server_page.png");
  EXPECT_EQ(shoot(display.display(), {"preferences", file}, m_folder), 0);
}

// Stop Masses > Add..., "1000", Enter, then Escape, clicked and typed as a person does: the
// entry dialog gives the keyboard back to the sheet, so Escape cancels the sheet.
TEST_F(PreferencesSheetShot, EscapeCancelsTheSheetAfterAnAddedStopMass) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const int status = shoot(display.display(), {"sheet_escape"}, m_folder);
  if (status == 77) GTEST_SKIP() << "no XTEST on the display";
  EXPECT_EQ(status, 0) << "3: the sheet stayed open, 4: the mass was not added, 5: a window did not show";
}

// A click on a control that only partly shows (Sans 20 on 640x480, the server page scrolled so
// that "HTTP/1.0" shows in part), made as a person makes it: the click checks the button, and
// the page does not move under the pointer between the press and the release. The focus the
// press gave used to scroll the control into sight at once, moving it from under the pointer:
// the release missed it and the click was lost.
TEST_F(PreferencesSheetShot, AClickOnAControlThatPartlyShowsActsOnIt) {
  testsupport::XvfbDisplay display("640x480x24");
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const int status = shoot(display.display(), {"sheet_click"}, m_folder, "Sans 20");
  if (status == 77) GTEST_SKIP() << "no XTEST on the display";
  EXPECT_EQ(status, 0) << "4: the click was lost, 6: the page moved under the pointer, 3: the button could not be "
                          "made to show in part, 5: a window did not show";
}

// A page laid out anew while it is scrolled (Sans 20 on 640x480, the server page scrolled as far
// as it goes): its controls' font made larger, and smaller (the page then needs less room and its
// scroll goes back). Every control stays in the page's whole area, uncut and over no other; a
// layout while the page was scrolled used to put each control as far off as the page was scrolled.
TEST_F(PreferencesSheetShot, APageLaidOutWhileScrolledKeepsItsControlsInPlace) {
  for (const char* scale : {"1.4", "0.6"}) {
    testsupport::XvfbDisplay display("640x480x24");
    if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
    const int status = shoot(display.display(), {"sheet_relayout", scale}, m_folder, "Sans 20");
    if (status == 77) GTEST_SKIP() << "no XTEST on the display";
    EXPECT_EQ(status, 0) << "font x" << scale << ": 6: a control lies outside the page's whole area, 5: a control is "
                         << "cut or over another, 3: the page could not be scrolled, 5 also: a window did not show";
  }
}

// A name typed in a field of the sheet and Enter, as a person does: OK is the sheet's default
// button, so Enter confirms the sheet and the name is stored.
TEST_F(PreferencesSheetShot, EnterInAFieldConfirmsTheSheet) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  const int status = shoot(display.display(), {"sheet_enter"}, m_folder);
  if (status == 77) GTEST_SKIP() << "no XTEST on the display";
  EXPECT_EQ(status, 0) << "3: the sheet stayed open, 4: it ended otherwise, 5: a window did not show";
}

TEST_F(PreferencesSheetShot, RefusingPageKeepsItsTabWithTheFocusOnItsField) {
  testsupport::XvfbDisplay display;
  if (!display.available()) GTEST_SKIP() << "no display server: " << display.why();
  EXPECT_EQ(shoot(display.display(), {"refusal", shot("preferences_refusal.png")}, m_folder), 0);
}

}  // namespace
