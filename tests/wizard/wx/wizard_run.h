#pragma once
// The ParvexWizard program as the program tests run it: a private profile, display, instance
// and cache folders, the browser that records the addresses it is given, the program's starts
// with their standard error kept in one file, and the fixture with the search-server peer.
// Waits look for their event every 50 ms, up to a wide limit.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../peers/peer_process.h"
#include "xvfb_display.h"

namespace wiztest {

inline const std::string kBin = HALVORN_BIN_DIR;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A Latin-1 byte of a name (0xE9, the only one the tests use) as the log, standard error and the
// boxes show it, as every name is shown.
inline const std::string kShownByte = "\\xE9";

// A text peak list of two peaks at `path`.
inline void writePeaks(const std::string& path) { std::ofstream(path) << "1000.5 10\n2000.25 3\n"; }

// Waits for `done` at most `limit`, looking every 50 ms.
inline bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ::usleep(50000);
  }
  return true;
}

// The programs of one run, with a private profile, display and folders.
class WizardRun {
 public:
  WizardRun(const std::string& display, const std::string& serverUrl) {
    std::string pattern = std::string(HALVORN_TEST_TMP) + "/wizard-program.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    std::filesystem::create_directories(folder_ + "/registry");
    std::filesystem::create_directories(folder_ + "/cache");
    ::mkdir((folder_ + "/run").c_str(), 0700);
    environment_ = {"HALVORN_REGISTRY_DIR=" + folder_ + "/registry", "XDG_RUNTIME_DIR=" + folder_ + "/run",
                    "XDG_CACHE_HOME=" + folder_ + "/cache", "DISPLAY=" + display, "LANG=C.UTF-8", "NO_AT_BRIDGE=1",
                    "ASAN_OPTIONS=detect_leaks=0", "HOME=" + folder_};
    // The browser records the address it is given.
    const std::string browser = folder_ + "/browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << opened() << "'\n";
    ::chmod(browser.c_str(), 0700);
    ready_ = run({kBin + "/comreg", "-s", kBin + "/libstreamkit.so", kBin + "/libraxo_api.so",
                  kBin + "/libraxo_props.so"}) == 0 &&
             run({kBin + "/wizardprofile", "server", serverUrl}) == 0 &&
             run({kBin + "/wizardprofile", "set", "Update", "Interval", "Never"}) == 0 &&
             run({kBin + "/wizardprofile", "set", "Settings", "OpenCommand", browser}) == 0;
  }
  ~WizardRun() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  bool ready() const { return ready_; }
  const std::string& folder() const { return folder_; }
  std::string opened() const { return folder_ + "/opened"; }
  // The standard error of the programs started, the wizard's log among it.
  std::string errors() const { return folder_ + "/stderr.log"; }
  std::string handOverSocket() const { return instanceFolder() + "/handover"; }
  // The wizard's instance folder: in the run's XDG_RUNTIME_DIR, or without one below its cache
  // folder, one for this computer (by its whole name).
  std::string instanceFolder() const {
    if (variable("XDG_RUNTIME_DIR").empty()) {
      char host[256] = {};
      ::gethostname(host, sizeof host - 1);
      return folder_ + "/cache/halvorn/parvexwizard-" + std::string(host);
    }
    return variable("XDG_RUNTIME_DIR") + "/halvorn-parvexwizard";
  }

  // Sets the environment variable `name` of the programs started from now on; an empty value
  // leaves it unset.
  void setVariable(const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    std::vector<std::string> kept;
    for (const std::string& variable : environment_)
      if (variable.compare(0, prefix.size(), prefix) != 0) kept.push_back(variable);
    if (!value.empty()) kept.push_back(prefix + value);
    environment_ = std::move(kept);
  }
  std::string variable(const std::string& name) const {
    const std::string prefix = name + "=";
    for (const std::string& variable : environment_)
      if (variable.compare(0, prefix.size(), prefix) == 0) return variable.substr(prefix.size());
    return std::string();
  }

  // `errorFd`: the descriptor to give the program as its standard error instead of the file;
  // kClosed starts it with standard error closed.
  static constexpr int kClosed = -2;
  pid_t start(std::vector<std::string> arguments, int errorFd = -1) const {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment_;
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Standard error, where the wizard writes its log too, is kept in one file for the run.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    } else if (errorFd == kClosed) {
      posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
  }

  // The exit status, or 128 + the signal.
  static int finish(pid_t child) {
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  int run(const std::vector<std::string>& arguments) const { return finish(start(arguments)); }

  // How a start is made beyond its arguments and environment, as a shell or a login makes it.
  struct Launch {
    std::string workingFolder;          // none: the test's own
    std::string hostName;               // none: the computer's; else a name of its own (needs root)
    std::vector<int> ignoredSignals;    // ignored at the start, as nohup or a shell leaves them
  };
  // As start, standard error going to the run's file; -1 when the start could not be made.
  pid_t start(std::vector<std::string> arguments, const Launch& launch) const {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment_;
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string errorFile = errors();
    // Only system calls between fork and exec.
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (!launch.hostName.empty() &&
        (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(launch.hostName.data(), launch.hostName.size()) != 0))
      ::_exit(120);
    if (!launch.workingFolder.empty() && ::chdir(launch.workingFolder.c_str()) != 0) ::_exit(121);
    for (const int signal : launch.ignoredSignals) ::signal(signal, SIG_IGN);
    const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (error < 0 || ::dup2(error, STDERR_FILENO) < 0) ::_exit(122);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  // As finish, but a program still running after `limit` is killed (status 128 + SIGKILL).
  static int finishWithin(pid_t child, std::chrono::seconds limit) {
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, limit);
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::string folder_;
  std::vector<std::string> environment_;
  bool ready_ = false;
};

// The wizard on a display of its own, the search-server peer its server.
class PeerWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.available()) GTEST_SKIP() << "no display server: " << display_.why();
    ASSERT_NE(peer_.port(), 0);
    run_ = std::make_unique<WizardRun>(display_.display(), peer_.baseUrl() + "/" + serverFolder() + "/cgi");
    ASSERT_TRUE(run_->ready());
  }

  // The peer's folder of the server (its words).
  virtual std::string serverFolder() const { return "open"; }

  // Once the wizard started listens, a second start hands it a text peak list: that start's
  // status (-1 when the wizard never listened) and whether the list's result page opened.
  std::pair<int, bool> handOverAPeakList() {
    const WizardRun& run = *run_;
    const bool listening = waitFor([&run] { return std::filesystem::exists(run.handOverSocket()); }, std::chrono::seconds(60));
    const std::string peaks = run.folder() + "/peaks.txt";
    writePeaks(peaks);
    const int handedOver = listening ? run.run({kBin + "/ParvexWizard", peaks}) : -1;
    const bool opened = waitFor([&run] { return !readFile(run.opened()).empty(); }, std::chrono::seconds(120));
    return {handedOver, opened};
  }

  testsupport::XvfbDisplay display_;
  // The peer serves as long as the test runs (it stops with the fixture): ten searches in turn
  // may take longer than its own default lifetime on a loaded machine.
  halvorn_test::PeerProcess peer_{"search_server_peer.py", std::string(HALVORN_TEST_TMP) + "/wizard",
                                  {"--lifetime", "900"}};
  std::unique_ptr<WizardRun> run_;
};

}  // namespace wiztest
