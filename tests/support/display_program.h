#pragma once
// Runs a program that shows windows on the X display `display` (":N"), without a shell, with
// a small environment of its own (DISPLAY, a UTF-8 C locale, no accessibility bridge, no leak
// report of the toolkit's process-wide caches in sanitizer builds) and the given extra
// variables ("NAME=value"). Returns its exit status, 128 + the signal when a signal ended it,
// or -1 when it could not be started.

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace testsupport {

inline int runOnDisplay(const std::string& program, const std::string& display, std::vector<std::string> arguments,
                        std::vector<std::string> environment = {}) {
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  environment.insert(environment.end(), {"DISPLAY=" + display, "LANG=C.UTF-8", "NO_AT_BRIDGE=1",
                                         "ASAN_OPTIONS=detect_leaks=0"});
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
