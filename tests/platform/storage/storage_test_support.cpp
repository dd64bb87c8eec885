/*
 * Gives the storage tests their surroundings: a folder named after the running test and process,
 * repeatable data, whole-file and whole-stream reads, and child processes started directly from an
 * argument list.
 */
#include "storage_test_support.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "test_folder.h"

// POSIX leaves this declaration to the program; runProgram passes it on so the child gets the same
// environment.
extern char** environ;

namespace storage_test {

std::string makeTestFolder() {
  // Only valid inside a running test, since the current test info is null elsewhere.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would otherwise become nested folders.
  for (char& c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  const std::filesystem::path folder =
      std::filesystem::path(HALVORN_TEST_TMP) / "storage" / (name + "." + std::to_string(::getpid()));
  // Clears leftovers of an earlier process with the same id; a second call in one test also
  // empties the first folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TestFolderSweeper::removeWhenDone(folder.string());
  return folder.string();
}

std::string patternData(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat after short periods.
    data[i] = static_cast<char>(state >> 24);
  }
  return data;
}

std::string readToEnd(storage::Stream& stream, size_t chunk) {
  std::string data;
  std::string buffer(chunk, '\0');
  for (;;) {
    const size_t got = stream.read(buffer.data(), buffer.size());
    data.append(buffer.data(), got);
    // A short read counts as the end, so 2000 bytes in chunks of 1000 need a third, empty read.
    // The chunk must not be zero, or the loop would not end.
    if (got < buffer.size()) {
      return data;
    }
  }
}

int runProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

bool isExecutable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    // Skips empty PATH elements, which would otherwise produce a candidate directly under the root
    // folder.
    if (!folder.empty() && isExecutable(candidate)) {
      return candidate;
    }
  }
  return "";
}

void writeTextFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  return data.str();
}

}  // namespace storage_test
