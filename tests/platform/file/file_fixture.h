#pragma once
// A folder of the running test for the file primitives, and small helpers around it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_folder.h"

class FilePrimitives : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = makeTestFolderWithRegistry("file_primitives"); }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  static void writeText(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  static std::string readText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs `body` in `count` forked children (given their index) and waits for them all; the
  // sum of their exit statuses (each the number of failures it counted, 255 when it crashed).
  static int runChildren(int count, const std::function<int(int)>& body) {
    std::vector<pid_t> children;
    for (int child = 0; child < count; ++child) {
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(body(child));
      children.push_back(pid);
    }
    int failures = 0;
    for (const pid_t pid : children) {
      int status = 0;
      if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        failures += 255;
        continue;
      }
      failures += WEXITSTATUS(status);
    }
    return failures;
  }

  std::string folder_;
};
