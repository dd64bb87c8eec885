// The security log is written in the logs folder and nowhere else, whatever a folder part of
// its name is made to lead to after the log was set: the account that may write the logs
// folder swaps a link in the log's name for a link to another folder, watching root's writes
// or blindly in a process of its own, and nothing is ever made or changed in that folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/pv_errs.h"
#include "security/pv_security_file.h"
#include "session_fixture.h"

namespace {

using halvorn::pv_errs;
using security_test::Sandbox;

class LogFolderSwaps : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(sandbox_.path("elsewhere"));
    ASSERT_EQ(::symlink(".", sandbox_.path("logs/sub").c_str()), 0);
  }
  // Points logs/sub at `target` in one step (a new link renamed over the old one).
  void pointSubAt(const std::string& target) const { swapLink(sandbox_.path("logs"), target); }
  static void swapLink(const std::string& logs, const std::string& target) {
    const std::string temporary = logs + "/sub.new";
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) == 0) ::rename(temporary.c_str(), (logs + "/sub").c_str());
  }
  bool madeElsewhere() const { return !std::filesystem::is_empty(sandbox_.path("elsewhere")); }
  static int lines(const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (in == nullptr) return 0;
    int count = 0;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) count += c == '\n';
    std::fclose(in);
    return count;
  }

  Sandbox sandbox_;
};

// Root writes a line, the account points the folder part at another folder, root writes on.
TEST_F(LogFolderSwaps, AWatchingSwapperMakesNothingElsewhere) {
  pv_errs errs;
  halvorn::pv_security_file::logTo(errs, "../logs/sub/preload", pv_errs::sev_debug3);
  errs.setError(4108);
  ASSERT_TRUE(std::filesystem::exists(sandbox_.path("logs/preload")));
  pointSubAt(sandbox_.path("elsewhere"));
  for (int line = 0; line < 5; ++line) errs.setError(4108);
  EXPECT_FALSE(madeElsewhere());
  EXPECT_EQ(lines(sandbox_.path("logs/preload")), 1 + 6);  // the header and six lines
}

// A process of its own swaps the link back and forth without looking while root writes.
TEST_F(LogFolderSwaps, ABlindSwapperInAnotherProcessMakesNothingElsewhere) {
  const std::string logs = sandbox_.path("logs");
  const std::string elsewhere = sandbox_.path("elsewhere");
  const pid_t swapper = ::fork();
  if (swapper == 0) {
    ::alarm(120);
    for (long round = 0; round < 100000000L; ++round) swapLink(logs, round % 2 == 0 ? elsewhere : ".");
    ::_exit(0);
  }
  ASSERT_GT(swapper, 0);
  constexpr int kObjects = 300;
  for (int object = 0; object < kObjects; ++object) {
    pv_errs errs;
    halvorn::pv_security_file::logTo(errs, "../logs/sub/preload", pv_errs::sev_debug3);
    for (int line = 0; line < 5; ++line) errs.setError(4108);
  }
  ::kill(swapper, SIGKILL);
  int status = 0;
  ::waitpid(swapper, &status, 0);
  EXPECT_FALSE(madeElsewhere());
  // Each object took the name (its folder part led to the logs folder when it was set) or fell
  // back to the default log with a line 273; every line is in the logs folder.
  EXPECT_GE(lines(logs + "/preload") + lines(logs + "/security.log"), kObjects * 5);
}

}  // namespace
