#pragma once
// Peak memory of one piece of work, measured in a fresh process: the benchmark program starts
// itself again with HALVORN_BENCH_MEASURE set to a task text; that process does the task once,
// prints its peak resident memory above what it held before, and ends before any benchmark
// runs. So the figure holds nothing freed by earlier work of the benchmark process.
//
// Use: define the task once at namespace scope,
//   const bool kMeasuring = runMeasuringProcess([](const std::string& task) { ... });
// and ask for a figure with peakMBInFreshProcess("program name", task).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace bench_support {

// A "Vm...:" line of /proc/self/status, in KB: VmRSS now, VmHWM the peak. The peak is the
// process's own: a count taken over from the process it was started by does not enter it.
inline long statusKB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string wanted = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, wanted.size(), wanted) == 0) return std::atol(line.c_str() + wanted.size());
  }
  return 0;
}

// In a process started as a measuring process, does the task, prints the peak in KB above the
// memory held before, and ends the process; elsewhere returns false at once.
inline bool runMeasuringProcess(const std::function<void(const std::string&)>& task) {
  const char* text = std::getenv("HALVORN_BENCH_MEASURE");
  if (text == nullptr) return false;
  const long start = statusKB("VmRSS");
  task(text);
  std::printf("%ld\n", statusKB("VmHWM") - start);
  std::fflush(stdout);
  ::_exit(0);
}

// The peak resident memory, in MB, that the task takes in a fresh process; -1 when it could
// not be measured.
inline double peakMBInFreshProcess(const char* program, const std::string& task) {
  char output[] = "/tmp/bench_peak_XXXXXX";
  const int fd = ::mkstemp(output);
  if (fd < 0) return -1;
  ::close(fd);
  const std::string variable = "HALVORN_BENCH_MEASURE=" + task;
  char* const argv[] = {const_cast<char*>(program), nullptr};
  char* const envp[] = {const_cast<char*>(variable.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  long grown = -1;
  if (spawned == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream(output) >> grown;
  }
  std::remove(output);
  return grown < 0 ? -1 : grown / 1024.0;
}

}  // namespace bench_support
