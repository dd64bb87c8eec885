// The shell's "open": the configured command receives the address as one argument, untouched
// by any shell; a command that does not exist is reported.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "app/shell_browser.h"
#include "test_folder.h"

namespace {

TEST(ShellBrowserTest, CommandReceivesTheAddressAsOneArgument) {
  const std::string folder = makeTestFolderWithRegistry("wizard_shell");
  const std::string record = folder + "/record.txt";
  const std::string script = folder + "/record-open";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << "'\n";
  ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
  const std::wstring address = L"http://parvex.test/cgi/result.pl?file=F1&x=$(touch /tmp/no) `id`;ls";
  const pid_t child = wizard::ShellBrowser(script).spawn(address);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "1|http://parvex.test/cgi/result.pl?file=F1&x=$(touch /tmp/no) `id`;ls");
}

TEST(ShellBrowserTest, MissingCommandIsReported) {
  EXPECT_FALSE(wizard::ShellBrowser("/nonexistent/opener").open(L"http://x.test/"));
}

}  // namespace
