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

// A command that cannot be started, or that fails at once (xdg-open finding no browser), is a
// failed open with its reason; one that succeeds is not.
TEST(ShellBrowserTest, FailuresAreReportedWithTheirReason) {
  const std::string folder = makeTestFolderWithRegistry("wizard_shell_fail");
  const std::string noBrowser = folder + "/no-browser";
  std::ofstream(noBrowser) << "#!/bin/sh\nexit 3\n";
  ASSERT_EQ(::chmod(noBrowser.c_str(), 0700), 0);
  const struct {
    std::string command;
    bool opened;
    const wchar_t* reason;
  } cases[] = {
      {"/nonexistent/opener", false,
       L"the command \"/nonexistent/opener\" could not be started: No such file or directory"},
      {"halvorn-no-such-opener", false,
       L"the command \"halvorn-no-such-opener\" could not be started: No such file or directory"},
      {noBrowser, false, L"ended with status 3"},
      {"true", true, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    wizard::ShellBrowser browser(c.command);
    EXPECT_EQ(browser.open(L"http://x.test/"), c.opened);
    const std::wstring reason = browser.failureReason();
    if (c.opened) {
      EXPECT_EQ(reason, L"");
    } else {
      EXPECT_NE(reason.find(c.reason), std::wstring::npos) << std::string(reason.begin(), reason.end());
    }
  }
}

}  // namespace
