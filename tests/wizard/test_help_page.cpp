// The help command's page: installed beside the program, opened in the browser.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/help_page.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "scripted_ui.h"
#include "test_folder.h"

using namespace wizard;

TEST(HelpPage, IsInstalledBesideTheProgram) {
  const std::string page = HelpPage::pathBeside(std::string(HALVORN_BIN_DIR) + "/ParvexWizard");
  EXPECT_EQ(page, std::string(HALVORN_BIN_DIR) + "/ParvexWizard.html");
  std::ifstream in(page);
  ASSERT_TRUE(in.good()) << page;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<title>Parvex Wizard Help</title>"), std::string::npos);
}

TEST(HelpPage, OpensInTheBrowserOrReportsFailure) {
  const std::string folder = makeTestFolderWithRegistry("helppage");
  const std::string program = folder + "/ParvexWizard";
  wiztest::ScriptedDesktop desktop;
  const WizardContext context = desktop.context();
  EXPECT_FALSE(HelpPage::open(context.ui, program));  // no page yet
  EXPECT_TRUE(desktop.browser.opened.empty());
  std::ofstream(folder + "/ParvexWizard.html") << "<html></html>\n";
  EXPECT_TRUE(HelpPage::open(context.ui, program));
  ASSERT_EQ(desktop.browser.opened.size(), 1u);
  EXPECT_EQ(desktop.browser.opened[0], PAL::fromUtf8(folder + "/ParvexWizard.html"));
}

// Installed in a folder whose name is no UTF-8 (Latin-1), the page's path reaches the browser
// with its own bytes, not with U+FFFD for them (a path that names no file).
TEST(HelpPage, APathThatIsNoUtf8ReachesTheBrowserWithItsBytes) {
  const std::string folder = makeTestFolderWithRegistry("helppage_latin1") + "/caf\xE9";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/ParvexWizard.html") << "<html></html>\n";
  wiztest::ScriptedDesktop desktop;
  const WizardContext context = desktop.context();
  EXPECT_TRUE(HelpPage::open(context.ui, folder + "/ParvexWizard"));
  ASSERT_EQ(desktop.browser.opened.size(), 1u);
  EXPECT_EQ(PAL::fileNameToBytes(desktop.browser.opened[0]), folder + "/ParvexWizard.html");
}
