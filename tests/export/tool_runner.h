#pragma once
// Runs an external checking tool (xmllint, OpenMS tools) without a shell: the arguments go
// as a list to posix_spawnp, output is captured in a file and returned with the exit code.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "test_folder.h"

extern char** environ;

namespace export_test {

struct ToolResult {
  int exitCode = -1;
  std::string output;
};

inline bool fileExists(const std::string& path)
{
  return ::access(path.c_str(), X_OK) == 0 || ::access(path.c_str(), R_OK) == 0;
}

// Runs `args` (args[0] an absolute program path), stdout and stderr into `logPath`.
inline ToolResult runTool(const std::vector<std::string>& args, const std::string& logPath)
{
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  ToolResult result;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(logPath);
  std::ostringstream text;
  text << in.rdbuf();
  result.output = text.str();
  return result;
}

// A fresh folder of the test's own under HALVORN_TEST_TMP.
inline std::string testFolder(const std::string& name)
{
  std::string path = std::string(HALVORN_TEST_TMP) + "/export_" + name + "_" + std::to_string(::getpid());
  ::mkdir(std::string(HALVORN_TEST_TMP).c_str(), 0755);
  ::mkdir(path.c_str(), 0755);
  TestFolderSweeper::removeWhenDone(path);
  return path;
}

inline void writeFile(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace export_test
