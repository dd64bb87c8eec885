// The help command's page: installed beside the program, opened in the browser.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/help_page.h"
#include "pal/code_cvt.h"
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
