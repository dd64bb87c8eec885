// The crash report: a crashing program leaves its report in the private folder, never through
// a link planted at the report's name, tells the user where it is and dies by its signal; the
// private folder is refused when it is not private.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/crash_handler.h"
#include "app/private_folder.h"
#include "test_folder.h"

extern char** environ;

namespace {

using wizard::CrashHandler;
using wizard::PrivateFolder;
using wizard::PrivateFolderError;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the crash probe on `folder` with standard error going to `errorFile` (and `reporter`
// as the program that shows the notice, if given); the wait status.
int runProbe(const std::string& folder, const std::string& errorFile, const std::string& reporter = "") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = WIZARD_CRASH_PROBE;
  char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                       reporter.empty() ? nullptr : const_cast<char*>(reporter.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(CrashHandlerTest, CrashLeavesReportInPrivateFolderWithoutFollowingPlantedLink) {
  const std::string root = makeTestFolderWithRegistry("wizard_crash");
  const std::string folder = root + "/halvorn";
  const std::string victim = root + "/victim.txt";
  std::ofstream(victim) << "keep me";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string report = folder + "/ParvexWizard.dmp";
  ASSERT_EQ(::symlink(victim.c_str(), report.c_str()), 0);

  const int status = runProbe(folder, root + "/stderr.txt");

  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << readFile(root + "/stderr.txt");
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(readFile(victim), "keep me");
  struct stat info {};
  ASSERT_EQ(::lstat(report.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = readFile(report);
  EXPECT_NE(text.find("signal: 11\n"), std::string::npos) << text;
  EXPECT_NE(text.find("address: 0x0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("thread: "), std::string::npos) << text;
  EXPECT_NE(text.find("dump type: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("backtrace:\n"), std::string::npos) << text;
  EXPECT_NE(readFile(root + "/stderr.txt").find(std::string(CrashHandler::kUserMessage) +
                                                " A crash dump file has been saved in '" + report + "'"),
            std::string::npos);
}

// Waits at most 30 s for `path` to exist, looking every 20 ms.
bool waitForFile(const std::string& path) {
  for (int tries = 0; tries < 1500; ++tries) {
    if (::access(path.c_str(), F_OK) == 0) return true;
    ::usleep(20000);
  }
  return false;
}

TEST(CrashHandlerTest, CrashStartsTheReporterThatShowsTheNoticeOnce) {
  const std::string root = makeTestFolderWithRegistry("wizard_crash_reporter");
  const std::string folder = root + "/halvorn";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The reporter records its arguments (the real one is the wizard itself, showing a window).
  const std::string reporter = root + "/reporter";
  const std::string seen = root + "/reporter-arguments";
  std::ofstream(reporter) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >'" << seen << ".part' && mv '" << seen << ".part' '"
                          << seen << "'\n";
  ASSERT_EQ(::chmod(reporter.c_str(), 0700), 0);

  const int status = runProbe(folder, root + "/stderr.txt", reporter);

  ASSERT_TRUE(WIFSIGNALED(status)) << readFile(root + "/stderr.txt");
  ASSERT_TRUE(waitForFile(seen)) << "the reporter did not run";
  const std::string notice = folder + "/ParvexWizard.crash";
  EXPECT_EQ(readFile(seen), "--crash-report\n" + notice + "\n");
  EXPECT_EQ(CrashHandler::takeNotice(notice), std::string(CrashHandler::kUserMessage) +
                                                  " A crash dump file has been saved in '" + folder +
                                                  "/ParvexWizard.dmp'");
  EXPECT_EQ(CrashHandler::takeNotice(notice), "");  // shown once
}

TEST(CrashHandlerTest, WithoutAReporterTheNoticeWaitsForTheNextStart) {
  const std::string root = makeTestFolderWithRegistry("wizard_crash_notice");
  const std::string folder = root + "/halvorn";
  const std::string victim = root + "/victim.txt";
  std::ofstream(victim) << "keep me";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string notice = folder + "/ParvexWizard.crash";
  ASSERT_EQ(::symlink(victim.c_str(), notice.c_str()), 0);

  ASSERT_TRUE(WIFSIGNALED(runProbe(folder, root + "/stderr.txt")));

  EXPECT_EQ(readFile(victim), "keep me");
  // The next start finds the notice beside the report.
  EXPECT_NE(CrashHandler::takeNotice(notice).find(CrashHandler::kUserMessage), std::string::npos);
  EXPECT_EQ(::access(notice.c_str(), F_OK), -1);
}

TEST(CrashHandlerTest, SecondCrashReplacesFirstReport) {
  const std::string root = makeTestFolderWithRegistry("wizard_crash");
  const std::string folder = root + "/halvorn";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::ofstream(folder + "/ParvexWizard.dmp") << "an old report that is much longer than nothing";
  const int status = runProbe(folder, root + "/stderr.txt");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readFile(folder + "/ParvexWizard.dmp").rfind("ParvexWizard crash report\n", 0), 0u);
}

TEST(CrashHandlerTest, PrivateFolderIsMadeOrRefused) {
  const std::string root = makeTestFolderWithRegistry("wizard_private");
  const std::string made = root + "/made";
  EXPECT_EQ(PrivateFolder::prepare(made), made);
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const std::string wide = root + "/wide";
  ASSERT_EQ(::mkdir(wide.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(wide.c_str(), 0755), 0);
  const std::string link = root + "/link";
  ASSERT_EQ(::symlink(made.c_str(), link.c_str()), 0);
  const std::string file = root + "/file";
  std::ofstream(file) << "x";
  for (const std::string& refused : {wide, link, file}) {
    EXPECT_THROW(PrivateFolder::prepare(refused), PrivateFolderError) << refused;
    EXPECT_THROW(CrashHandler::install(refused, 1), PrivateFolderError) << refused;
  }
}

TEST(CrashHandlerTest, FoldersFollowTheUsersEnvironment) {
  ::setenv("XDG_CACHE_HOME", "/some/cache", 1);
  ::setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
  EXPECT_EQ(PrivateFolder::crashFolder(), "/some/cache/halvorn");
  EXPECT_EQ(PrivateFolder::instanceFolder(), "/run/user/77/halvorn-parvexwizard");
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("TMPDIR");
}

// Without a folder of the session, the instance folder lies below the user's own cache folder
// (made when missing), one for each computer, never in the shared temporary folder where another
// account could make it first.
TEST(CrashHandlerTest, WithoutARuntimeFolderTheInstanceFolderIsTheUsersOwn) {
  const std::string root = makeTestFolderWithRegistry("wizard_instance_folder");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", "/tmpx", 1);
  ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  ASSERT_EQ(::mkdir((root + "/cache").c_str(), 0700), 0);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const std::string folder = PrivateFolder::instanceFolder();
  EXPECT_EQ(folder, root + "/cache/halvorn/parvexwizard-" + std::string(host).substr(0, 32));
  EXPECT_EQ(PrivateFolder::prepare(folder), folder);
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("TMPDIR");
}

}  // namespace
