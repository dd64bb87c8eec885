#include "app/shell_browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"

extern char** environ;

namespace wizard {

namespace {

// How the started command ended, filled by the thread that reaps it.
struct CommandEnd {
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;
  int status = 0;
};

}  // namespace

pid_t ShellBrowser::start(const std::wstring& address, int& error) const {
  const std::string argument = PAL::fileNameToBytes(address);  // never throws
  char* arguments[] = {const_cast<char*>(command_.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t child = -1;
  error = ::posix_spawnp(&child, command_.c_str(), nullptr, nullptr, arguments, environ);
  return error == 0 ? child : -1;
}

pid_t ShellBrowser::spawn(const std::wstring& address) const {
  int error = 0;
  return start(address, error);
}

bool ShellBrowser::open(const std::wstring& address) {
  failure_.clear();
  const std::wstring command = L"the command \"" + PAL::fileNameToWide(command_) + L"\"";
  int error = 0;
  const pid_t child = start(address, error);
  if (child < 0) {
    failure_ = command + L" could not be started: " + PAL::fromUtf8(std::generic_category().message(error));
    return false;
  }
  auto end = std::make_shared<CommandEnd>();
  std::thread([child, end] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> hold(end->lock);
    end->ended = true;
    end->status = status;
    end->changed.notify_all();
  }).detach();
  // A command that cannot hand the address to a browser (none installed, a wrong command)
  // fails at once; one still running after a moment is taken as the browser showing the page.
  std::unique_lock<std::mutex> hold(end->lock);
  if (!end->changed.wait_for(hold, std::chrono::milliseconds(kSettleMs), [&end] { return end->ended; })) return true;
  if (WIFEXITED(end->status) && WEXITSTATUS(end->status) == 0) return true;
  failure_ = WIFEXITED(end->status) ? command + L" ended with status " + std::to_wstring(WEXITSTATUS(end->status))
                                    : command + L" ended by signal " + std::to_wstring(WTERMSIG(end->status));
  return false;
}

}  // namespace wizard
