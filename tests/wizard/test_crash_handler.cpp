// The crash report: a crashing program leaves its report in the private folder, never through
// a link planted at the report's name, tells the user where it is and dies by its signal; the
// private folder is refused when it is not private.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <csignal>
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

// Every signal that ends a program with a core dump for a failure leaves a report: SIGTRAP
// (GLib's fatal errors) left none. SIGQUIT (Ctrl-\) is a person's quit: no report, no notice
// asking to contact support (it used to read as a crash).
TEST(CrashHandlerTest, EveryFatalSignalLeavesAReport) {
  const std::string root = makeTestFolderWithRegistry("wizard_crash_signals");
  const std::string folder = root + "/halvorn";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ::unlink((folder + "/ParvexWizard.dmp").c_str());
  ::setenv("CRASH_PROBE_SIGNAL", std::to_string(SIGQUIT).c_str(), 1);
  const int quit = runProbe(folder, root + "/stderr.txt");
  ::unsetenv("CRASH_PROBE_SIGNAL");
  EXPECT_TRUE(WIFSIGNALED(quit) && WTERMSIG(quit) == SIGQUIT);
  EXPECT_FALSE(std::filesystem::exists(folder + "/ParvexWizard.dmp")) << "SIGQUIT left a crash report";
  EXPECT_EQ(readFile(root + "/stderr.txt").find("contact Halvorn"), std::string::npos) << readFile(root + "/stderr.txt");
  for (const int signal : {SIGTRAP, SIGABRT, SIGSYS, SIGXCPU, SIGXFSZ}) {
    ::unlink((folder + "/ParvexWizard.dmp").c_str());
    ::setenv("CRASH_PROBE_SIGNAL", std::to_string(signal).c_str(), 1);
    const int status = runProbe(folder, root + "/stderr.txt");
    ::unsetenv("CRASH_PROBE_SIGNAL");
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_NE(readFile(folder + "/ParvexWizard.dmp").find("signal: " + std::to_string(signal) + "\n"), std::string::npos)
        << "signal " << signal << " left no report";
  }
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
  for (const std::string& refused : {wide, link, file}) EXPECT_THROW(PrivateFolder::prepare(refused), PrivateFolderError) << refused;
  // The crash report takes its folder as the instance folder is taken: a folder of the user's own
  // of 0755, or a link of the user's own to one, is the user's; a file is no folder.
  EXPECT_THROW(CrashHandler::install(file, 1), PrivateFolderError);
}

// Wherever the wizard may start, a crash leaves its report: a cache folder of 0755 (made by hand
// or by a tool with the usual umask) and one moved to a scratch disk and linked. The crash
// handler used to refuse both ("is open to other users", "is a symbolic link"): every start
// printed "no crash report", and a crash left no report and no notice.
TEST(CrashHandlerTest, ACrashInACacheFolderOf0755OrLinkedLeavesItsReport) {
  const std::string root = makeTestFolderWithRegistry("wizard_crash_folders");
  const std::string wide = root + "/wide";
  ASSERT_EQ(::mkdir(wide.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(wide.c_str(), 0755), 0);
  const std::string scratch = root + "/scratch";
  ASSERT_EQ(::mkdir(scratch.c_str(), 0755), 0);
  const std::string linked = root + "/linked";
  ASSERT_EQ(::symlink(scratch.c_str(), linked.c_str()), 0);
  for (const std::string& folder : {wide, linked}) {
    const int status = runProbe(folder, root + "/stderr.txt");
    ASSERT_TRUE(WIFSIGNALED(status)) << folder << ": status " << status << ": " << readFile(root + "/stderr.txt");
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_NE(readFile(folder + "/ParvexWizard.dmp").find("signal: 11\n"), std::string::npos) << folder;
    EXPECT_NE(readFile(root + "/stderr.txt").find("A crash dump file has been saved in '" + folder + "/ParvexWizard.dmp'"),
              std::string::npos)
        << readFile(root + "/stderr.txt");
  }
}

TEST(CrashHandlerTest, FoldersFollowTheUsersEnvironment) {
  const std::string root = makeTestFolderWithRegistry("wizard_environment_folders");
  const std::string runtime = root + "/run-user-77";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ::setenv("XDG_CACHE_HOME", (root + "/some/cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(PrivateFolder::crashFolder(), root + "/some/cache/halvorn");
  EXPECT_EQ(PrivateFolder::instanceFolder(), runtime + "/halvorn-parvexwizard");
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("XDG_RUNTIME_DIR");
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
  EXPECT_EQ(folder, root + "/cache/halvorn/parvexwizard-" + std::string(host));
  EXPECT_EQ(PrivateFolder::prepare(folder), folder);
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("TMPDIR");
}

// The folders as the XDG rules take them: a cache folder not made yet is made (0700, with the
// folders on the way); a relative XDG_CACHE_HOME or XDG_RUNTIME_DIR is ignored (it named a
// folder below each working folder); a runtime folder of another account (plain su) or one
// others may write in is passed over; a cache folder that cannot be made is refused with the
// system's reason for it.
TEST(CrashHandlerTest, TheFoldersFollowTheXdgRules) {
  const std::string root = makeTestFolderWithRegistry("wizard_xdg_folders");
  const std::string home = root + "/home";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  const char* const homeBefore = std::getenv("HOME");
  const std::string keptHome = homeBefore != nullptr ? homeBefore : "";
  ::setenv("HOME", home.c_str(), 1);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const std::string own = "/halvorn/parvexwizard-" + std::string(host);

  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("XDG_CACHE_HOME", (root + "/not/made/yet").c_str(), 1);
  EXPECT_EQ(PrivateFolder::instanceFolder(), root + "/not/made/yet" + own);
  struct stat info {};
  ASSERT_EQ(::stat((root + "/not/made/yet").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
  EXPECT_EQ(PrivateFolder::crashFolder(), home + "/.cache/halvorn");
  EXPECT_EQ(PrivateFolder::instanceFolder(), home + "/.cache" + own);
  ::setenv("XDG_RUNTIME_DIR", "run", 1);
  EXPECT_EQ(PrivateFolder::instanceFolder(), home + "/.cache" + own);

  const std::string open = root + "/open-run";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 01777), 0);
  ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  EXPECT_EQ(PrivateFolder::instanceFolder(), home + "/.cache" + own);
  if (::geteuid() == 0) {
    const std::string foreign = root + "/foreign-run";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    ::setenv("XDG_RUNTIME_DIR", foreign.c_str(), 1);
    EXPECT_EQ(PrivateFolder::instanceFolder(), home + "/.cache" + own);
  }
  ::setenv("XDG_RUNTIME_DIR", (root + "/missing-run").c_str(), 1);
  EXPECT_EQ(PrivateFolder::instanceFolder(), home + "/.cache" + own);

  // A cache folder below a file cannot be made: the reason is the system's for that folder.
  std::ofstream(root + "/file") << "x";
  ::setenv("XDG_CACHE_HOME", (root + "/file/cache").c_str(), 1);
  try {
    PrivateFolder::crashFolder();
    ADD_FAILURE() << "a cache folder below a file was taken";
  } catch (const PrivateFolderError& error) {
    EXPECT_NE(std::string(error.what()).find("'" + root + "/file/cache' cannot be made: Not a directory"), std::string::npos)
        << error.what();
  }
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("HOME", keptHome.c_str(), 1);
}

}  // namespace
