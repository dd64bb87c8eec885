// The wizard starts in the set-ups its users have, as the real program under Xvfb: a cache
// folder moved to a scratch disk and linked, a cache folder of 0755, no runtime folder of the
// session (ssh -X, su, a bare X session), a runtime folder, and "sudo -E" (root with the user's
// HOME and runtime folder), after which the user's own start still runs. In each the wizard
// listens where its instance folder is to be, a second start meets it, and SIGTERM ends it with
// status 0. A start with a cache folder of the user's that is a link or 0755 used to be refused
// ("is a symbolic link", "is open to other users"); "sudo -E" was refused ("belongs to another
// user"), and the build before it left a folder of root's in the user's runtime folder that
// refused the user's own start. In each, a crash leaves its report, and a scripted run (no one to
// answer) searches its file and ends.

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "wizard_run.h"

namespace {

using namespace wiztest;

std::string hostName() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

// A folder `name` below the run's folder, made with `mode`.
std::string madeFolder(const WizardRun& run, const std::string& name, mode_t mode = 0700) {
  const std::string folder = run.folder() + "/" + name;
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), mode);
  return folder;
}

// A set-up without a runtime folder of the session, the home its own: returns the home.
std::string homeWithoutRuntimeFolder(WizardRun& run) {
  const std::string home = madeFolder(run, "home");
  run.setVariable("HOME", home);
  run.setVariable("XDG_RUNTIME_DIR", "");
  run.setVariable("XDG_CACHE_HOME", "");
  return home;
}

struct StartSetup {
  const char* name;
  // Prepares the run's environment; the instance folder the wizard is to listen in.
  std::string (*prepare)(WizardRun& run);
};

void PrintTo(const StartSetup& setup, std::ostream* out) { *out << setup.name; }

const StartSetup kStartSetups[] = {
    // The cache moved to a scratch disk: ~/.cache/halvorn a link to the user's folder there.
    {"ACacheFolderThatIsALink",
     [](WizardRun& run) {
       const std::string home = homeWithoutRuntimeFolder(run);
       const std::string scratch = madeFolder(run, "scratch/halvorn", 0755);
       std::filesystem::create_directories(home + "/.cache");
       std::filesystem::create_directory_symlink(scratch, home + "/.cache/halvorn");
       return home + "/.cache/halvorn/parvexwizard-" + hostName();
     }},
    // A cache folder made by hand, or by a tool, with the usual umask.
    {"ACacheFolderOf0755",
     [](WizardRun& run) {
       const std::string home = homeWithoutRuntimeFolder(run);
       madeFolder(run, "home/.cache", 0755);
       madeFolder(run, "home/.cache/halvorn", 0755);
       return home + "/.cache/halvorn/parvexwizard-" + hostName();
     }},
    // ssh -X, su, a bare X session: no runtime folder, nothing made yet.
    {"NoRuntimeFolder",
     [](WizardRun& run) { return homeWithoutRuntimeFolder(run) + "/.cache/halvorn/parvexwizard-" + hostName(); }},
    // A desktop session's runtime folder.
    {"ARuntimeFolder", [](WizardRun& run) { return run.variable("XDG_RUNTIME_DIR") + "/halvorn-parvexwizard"; }},
};

class WizardStartSetupTest : public PeerWizardTest, public ::testing::WithParamInterface<StartSetup> {};

TEST_P(WizardStartSetupTest, TheWizardStartsAndASecondStartMeetsIt) {
  WizardRun& run = *run_;
  const std::string folder = GetParam().prepare(run);
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const bool listening = waitFor([&] { return std::filesystem::exists(folder + "/handover"); }, std::chrono::seconds(60));
  // A second start without a file brings the running wizard to the front and ends with 0.
  const int second = listening ? WizardRun::finishWithin(run.start({kBin + "/ParvexWizard"}), std::chrono::seconds(60)) : -1;
  ::kill(wizard, SIGTERM);
  const int status = WizardRun::finishWithin(wizard, std::chrono::seconds(60));
  ASSERT_TRUE(listening) << "the wizard did not listen in " << folder << ": " << readFile(run.errors());
  EXPECT_EQ(second, 0) << readFile(run.errors());
  EXPECT_EQ(status, 0) << readFile(run.errors());
  EXPECT_FALSE(std::filesystem::exists(folder + "/handover"));
}

// Where no one can answer (HALVORN_NONINTERACTIVE=1 xvfb-run ParvexWizard FILE), the wizard
// searches its file, opens the result and ends with status 0: it used to go on running on the
// display nobody sees, taking the files of later starts (a person's at the desktop too).
TEST_P(WizardStartSetupTest, AScriptedRunSearchesItsFileAndEnds) {
  WizardRun& run = *run_;
  GetParam().prepare(run);
  run.setVariable("HALVORN_NONINTERACTIVE", "1");
  const std::string peaks = run.folder() + "/peaks.txt";
  writePeaks(peaks);
  const int status = WizardRun::finishWithin(run.start({kBin + "/ParvexWizard", peaks}), std::chrono::seconds(120));
  EXPECT_EQ(status, 0) << "137: still running after 120 s; " << readFile(run.errors());
  EXPECT_EQ(countOf(readFile(run.opened()), "\n"), 1u) << "the result was not opened: " << readFile(run.errors());
}

// The processes whose command line is `arguments` (the crash reporter a crashing wizard starts in
// a process of its own).
std::vector<pid_t> processesRunning(const std::vector<std::string>& arguments) {
  std::string wanted;
  for (const std::string& argument : arguments) wanted += argument + '\0';
  std::vector<pid_t> found;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (readFile(it->path().string() + "/cmdline") == wanted) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// A crash leaves its report wherever the wizard starts: in the cache folder that is a link or of
// 0755 too. The crash handler refused those folders (every start printed "no crash report") and a
// crash left nothing.
TEST_P(WizardStartSetupTest, ACrashLeavesItsReport) {
  WizardRun& run = *run_;
  const std::string instanceFolder = GetParam().prepare(run);
  // The crash folder: the one that holds the instance folder, or the cache folder's own.
  const std::string parent = instanceFolder.substr(0, instanceFolder.rfind('/'));
  const bool inCache = instanceFolder.compare(parent.size() + 1, 13, "parvexwizard-") == 0;
  const std::string crashFolder = inCache ? parent : run.variable("XDG_CACHE_HOME") + "/halvorn";
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const bool listening =
      waitFor([&] { return std::filesystem::exists(instanceFolder + "/handover"); }, std::chrono::seconds(60));
  ::kill(wizard, listening ? SIGSEGV : SIGTERM);
  const int status = WizardRun::finishWithin(wizard, std::chrono::seconds(60));
  // The reporter shows the notice in a window of its own: closed once it is there.
  const std::vector<std::string> reporter{kBin + "/ParvexWizard", "--crash-report", crashFolder + "/ParvexWizard.crash"};
  if (listening && waitFor([&] { return !processesRunning(reporter).empty(); }, std::chrono::seconds(30))) {
    for (const pid_t shown : processesRunning(reporter)) ::kill(shown, SIGTERM);
    waitFor([&] { return processesRunning(reporter).empty(); }, std::chrono::seconds(30));
  }
  ASSERT_TRUE(listening) << readFile(run.errors());
  EXPECT_EQ(status, 128 + SIGSEGV) << readFile(run.errors());
  EXPECT_EQ(readFile(run.errors()).find("no crash report"), std::string::npos) << readFile(run.errors());
  EXPECT_NE(readFile(crashFolder + "/ParvexWizard.dmp").find("signal: 11\n"), std::string::npos)
      << "no report in " << crashFolder << ": " << readFile(run.errors());
}

INSTANTIATE_TEST_SUITE_P(Setups, WizardStartSetupTest, ::testing::ValuesIn(kStartSetups),
                         [](const ::testing::TestParamInfo<StartSetup>& info) { return std::string(info.param.name); });

// A start as another account, or as root in a mount namespace of its own whose home folder is an
// empty one of its own (so that root's folders made by the start stay out of this computer's).
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string privateHome;  // root's home, covered for the start
};

pid_t startAs(const Account& account, std::vector<std::string> arguments, std::vector<std::string> environment,
              const std::string& errorFile) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child != 0) return child;
  // Only system calls between fork and exec.
  if (!account.privateHome.empty()) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", account.privateHome.c_str(), "tmpfs", 0, "mode=0700") != 0)
      ::_exit(120);
  }
  if (account.uid != 0 &&
      (::setgroups(0, nullptr) != 0 || ::setresgid(account.gid, account.gid, account.gid) != 0 ||
       ::setresuid(account.uid, account.uid, account.uid) != 0))
    ::_exit(121);
  const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (error < 0 || ::dup2(error, STDERR_FILENO) < 0) ::_exit(122);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Every entry below `folder` (itself included) that does not belong to `uid`.
std::vector<std::string> notOwnedBy(const std::string& folder, uid_t uid) {
  std::vector<std::string> found;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && info.st_uid != uid) found.push_back(folder);
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (::lstat(it->path().c_str(), &info) == 0 && info.st_uid != uid) found.push_back(it->path().string());
  }
  return found;
}

// "sudo -E ParvexWizard" from a user's session: root with the user's HOME and runtime folder.
// Root's wizard starts (in folders of root's own), leaves nothing of root's in the user's
// folders, and the user's own start afterwards runs.
TEST_F(PeerWizardTest, SudoKeepingTheUsersEnvironmentStartsAndLeavesTheUserFree) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as root and as another account";
  WizardRun& run = *run_;
  passwd* root = ::getpwuid(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->pw_dir[0], '/');
  Account asRoot;
  asRoot.privateHome = root->pw_dir;
  Account user;
  user.uid = 65534;
  user.gid = 65534;

  // The user's folders: its home, runtime folder, profile and a file for its standard error.
  ASSERT_EQ(::chmod(run.folder().c_str(), 0711), 0);
  const std::string home = madeFolder(run, "user-home");
  const std::string runtime = madeFolder(run, "user-run");
  const std::string registry = madeFolder(run, "user-registry");
  const std::string userErrors = run.folder() + "/user-stderr.log";
  std::ofstream(userErrors).close();
  for (const std::string& path : {home, runtime, registry, userErrors}) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  const std::vector<std::string> common{"DISPLAY=" + run.variable("DISPLAY"), "LANG=C.UTF-8", "NO_AT_BRIDGE=1",
                                        "ASAN_OPTIONS=detect_leaks=0", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime};

  // Root, with the user's environment but the run's own profile (which names the peer).
  std::vector<std::string> rootEnvironment = common;
  rootEnvironment.push_back("HALVORN_REGISTRY_DIR=" + run.variable("HALVORN_REGISTRY_DIR"));
  const pid_t rootWizard = startAs(asRoot, {kBin + "/ParvexWizard"}, rootEnvironment, run.errors());
  ASSERT_GT(rootWizard, 0);
  const bool rootStarted = waitFor([&] { return readFile(run.errors()).find(":INF:Wizard started") != std::string::npos; },
                                   std::chrono::seconds(60)) ||
                           ::waitpid(rootWizard, nullptr, WNOHANG) != 0;
  ::kill(rootWizard, SIGTERM);
  const int rootStatus = WizardRun::finishWithin(rootWizard, std::chrono::seconds(60));
  if (rootStatus == 120) GTEST_SKIP() << "no mount namespace to keep root's home apart";
  EXPECT_TRUE(rootStarted) << readFile(run.errors());
  EXPECT_EQ(rootStatus, 0) << readFile(run.errors());
  EXPECT_EQ(readFile(run.errors()).find("belongs to another user"), std::string::npos) << readFile(run.errors());
  const std::vector<std::string> leftHome = notOwnedBy(home, 65534);
  const std::vector<std::string> leftRuntime = notOwnedBy(runtime, 65534);
  EXPECT_TRUE(leftHome.empty()) << "root left " << leftHome.front() << " in the user's home";
  EXPECT_TRUE(leftRuntime.empty()) << "root left " << leftRuntime.front() << " in the user's runtime folder";

  // The user's own start, with its own profile naming the peer.
  std::vector<std::string> userEnvironment = common;
  userEnvironment.push_back("HALVORN_REGISTRY_DIR=" + registry);
  const std::vector<std::vector<std::string>> profile{
      {kBin + "/comreg", "-s", kBin + "/libstreamkit.so", kBin + "/libraxo_api.so", kBin + "/libraxo_props.so"},
      {kBin + "/wizardprofile", "server", peer_.baseUrl() + "/open/cgi"},
      {kBin + "/wizardprofile", "set", "Update", "Interval", "Never"}};
  for (const std::vector<std::string>& step : profile)
    ASSERT_EQ(WizardRun::finish(startAs(user, step, userEnvironment, userErrors)), 0) << readFile(userErrors);
  const pid_t userWizard = startAs(user, {kBin + "/ParvexWizard"}, userEnvironment, userErrors);
  ASSERT_GT(userWizard, 0);
  const std::string folder = runtime + "/halvorn-parvexwizard";
  const bool listening = waitFor([&] { return std::filesystem::exists(folder + "/handover"); }, std::chrono::seconds(60));
  ::kill(userWizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(userWizard, std::chrono::seconds(60)), 0) << readFile(userErrors);
  EXPECT_TRUE(listening) << "the user's own start did not run: " << readFile(userErrors);
}

}  // namespace
