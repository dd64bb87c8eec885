#pragma once

// Running an independent tool (no shell) on an archive and collecting its output, and
// asking another process whether it may open a storage.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pal/file_path.h"
#include "zip_storage/storage.h"
#include "zip_storage/zip_error.h"
#include "zip_test_support.h"

namespace ziptest {

inline bool haveTool(const char* path)
{
  return access(path, X_OK) == 0;
}

// Runs `argv` (argv[0] is the program's full path) with its standard output in
// `outputFile`; returns the exit status, -1 when it could not be run or did not exit.
inline int runTool(std::vector<std::string> argv, const std::string& outputFile)
{
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(&arg[0]);
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens a storage on `path` with `flags` in a child process and closes it again: 0 when
// that worked, else the ZipError code (255 for any other failure).
inline int openInOtherProcess(const std::string& path, int flags)
{
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int code = 0;
    try {
      zipstor::ZipStorage storage;
      storage.open(posixPath(path), flags);
      storage.close();
    } catch (const zipstor::ZipError& error) {
      code = error.code();
    } catch (...) {
      code = 255;
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ziptest
