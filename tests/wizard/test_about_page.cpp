// The About page: its texts, and the engine's version only once the process has loaded the
// engine library. This suite runs in a program of its own, which loads the library itself.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>

#include "pal/code_cvt.h"
#include "app/program_version.h"
#include "preferences/prop_page_about.h"
#include "scripted_ui.h"

using namespace wizard;

namespace {

TEST(AboutPage, ShowsTheEngineVersionOnlyWhenTheEngineLibraryIsLoaded) {
  wiztest::ScriptedDesktop desktop;
  const WizardContext context = desktop.context();
  {
    PropPageAbout page(context, nullptr, L"http://www.parvex.example");
    page.activate();
    EXPECT_EQ(page.text(PropPageAbout::kProgramVersion), L"Version : " + programVersion());
    EXPECT_EQ(page.text(PropPageAbout::kEngineVersion), L"");
    EXPECT_EQ(page.focus(), PropPageAbout::kWebLink);
    EXPECT_NE(page.text(PropPageAbout::kDescription).find(L"Parvex Wizard"), std::wstring::npos);
    page.click(PropPageAbout::kWebLink);
    EXPECT_EQ(desktop.browser.opened, std::vector<std::wstring>{L"http://www.parvex.example"});
    page.click(PropPageAbout::kUpdate);  // without an update checker: nothing
    EXPECT_TRUE(desktop.dialogs.shown.empty());
  }
  void* engine = dlopen(HALVORN_ENGINE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(engine, nullptr) << dlerror();
  PropPageAbout page(context, nullptr, L"http://www.parvex.example");
  page.activate();
  EXPECT_EQ(page.text(PropPageAbout::kEngineVersion), L"RAXO : " + PAL::fromUtf8(HALVORN_PROJECT_VERSION));
  dlclose(engine);
}

TEST(AboutPage, DescriptionFontIsATenthLargerTruncated) {
  EXPECT_EQ(PropPageAbout::descriptionFontHeight(13), 14);
  EXPECT_EQ(PropPageAbout::descriptionFontHeight(-15), -16);
  EXPECT_EQ(PropPageAbout::descriptionFontHeight(9), 9);
}

}  // namespace
