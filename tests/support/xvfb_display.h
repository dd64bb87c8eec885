#pragma once
// A private X display for one test: Xvfb on a free display number (-displayfd), stopped when
// the object goes. `available()` is false, with the reason in `why()`, where Xvfb is missing
// or does not start; tests then skip.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

namespace testsupport {

class XvfbDisplay {
 public:
  // `screen`: the screen's size and depth, as Xvfb's -screen takes it.
  explicit XvfbDisplay(const std::string& screen = "1024x768x24") {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      why_ = "no pipe for Xvfb";
      return;
    }
    const std::string fd = std::to_string(pipeFds[1]);
    char* arguments[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>(fd.c_str()),
                         const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>(screen.c_str()),
                         const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(pipeFds[0]);
      why_ = "Xvfb is not installed (package xvfb)";
      return;
    }
    display_ = readDisplay(pipeFds[0]);
    ::close(pipeFds[0]);
    if (display_.empty()) why_ = "Xvfb did not start a display within 20 s";
  }
  ~XvfbDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool available() const { return !display_.empty(); }
  const std::string& why() const { return why_; }
  // ":N"
  const std::string& display() const { return display_; }

 private:
  // Xvfb writes the display number and a line feed once it accepts clients.
  static std::string readDisplay(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd wait{fd, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;
      if (c == '\n') return number.empty() ? std::string() : ":" + number;
      number.push_back(c);
    }
    return std::string();
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

}  // namespace testsupport
