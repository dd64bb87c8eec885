#pragma once
// Runs a loopback test peer of this folder (a python3 standard-library script) for the
// length of one test: the peer binds 127.0.0.1 on a free port and announces it as the
// first line "PORT <n>" of its output; closing its standard input stops it, and the
// destructor kills it by its process id when it has not stopped within five seconds.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace halvorn_test {

class PeerProcess {
 public:
  // Starts tests/peers/<script> with its request log in a new folder under `tempRoot`.
  PeerProcess(const std::string& script, const std::string& tempRoot,
              std::vector<std::string> extraArgs = {}) {
    std::string folderTemplate = tempRoot + "/peer-XXXXXX";
    ::mkdir(tempRoot.c_str(), 0700);
    if (!::mkdtemp(folderTemplate.data())) return;
    folder_ = folderTemplate;
    logPath_ = folderTemplate + "/requests.log";
    std::vector<std::string> args = {"/usr/bin/python3", std::string(HALVORN_SOURCE_DIR) + "/tests/peers/" + script,
                                     "--log", logPath_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    start(args);
  }

  // Stops the peer and removes its folder.
  ~PeerProcess() {
    stop();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Everything the peer has logged so far.
  std::string log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void stop() {
    if (pid_ <= 0) return;
    if (toPeer_ >= 0) ::close(toPeer_);
    toPeer_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    if (fromPeer_ >= 0) ::close(fromPeer_);
    fromPeer_ = -1;
  }

 private:
  void start(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      return;
    }
    port_ = readPort();
  }

  // Reads "PORT <n>\n" within thirty seconds (a Python start on a loaded machine); 0 when the
  // peer did not announce itself.
  int readPort() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && line.size() < 64) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return 0;
      pollfd fd{fromPeer_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return 0;
      char c;
      if (::read(fromPeer_, &c, 1) != 1) return 0;
      line += c;
    }
    if (line.rfind("PORT ", 0) != 0) return 0;
    return std::atoi(line.c_str() + 5);
  }

  pid_t pid_ = -1;
  int toPeer_ = -1;
  int fromPeer_ = -1;
  int port_ = 0;
  std::string folder_;
  std::string logPath_;
};

}  // namespace halvorn_test
