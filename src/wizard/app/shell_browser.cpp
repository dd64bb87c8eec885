#include "app/shell_browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "pal/code_cvt.h"

extern char** environ;

namespace wizard {

pid_t ShellBrowser::spawn(const std::wstring& address) const {
  const std::string argument = PAL::toUtf8(address);
  char* arguments[] = {const_cast<char*>(command_.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t child = -1;
  if (::posix_spawnp(&child, command_.c_str(), nullptr, nullptr, arguments, environ) != 0) return -1;
  return child;
}

bool ShellBrowser::open(const std::wstring& address) {
  const pid_t child = spawn(address);
  if (child < 0) return false;
  std::thread([child] {
    int status = 0;
    ::waitpid(child, &status, 0);
  }).detach();
  return true;
}

}  // namespace wizard
