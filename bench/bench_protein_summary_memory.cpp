// Protein-summary memory against file size: a results file of N protein hits and N empty
// query parts (no hit has a match line; N = 4000 gives the 233 KB shape), its protein summary
// built with and without the decoy statistics (which build two more summaries). Memory is
// measured in a fresh process started for it: the counters give the file size and that
// process's peak resident memory above what it held before building; the timing is the
// construction (and decoy count) in this process.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tests/results/hits_shape.h"
#include "results/pv_parvexresfile.h"
#include "results/pv_proteinsummary.h"

namespace {

using halvorn::pv_parvexresfile;
using halvorn::pv_proteinsummary;

struct ShapeFile {
  std::string path;
  long bytes = 0;
  explicit ShapeFile(int n) {
    char name[] = "/tmp/bench_protein_summary_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return;
    ::close(fd);
    path = name;
    const std::string text = results_test::hitsWithoutMatches(n, n);
    std::ofstream(path, std::ios::binary) << text;
    bytes = static_cast<long>(text.size());
  }
  ~ShapeFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

void build(const std::string& path, bool decoy) {
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  pv_proteinsummary summary(file, 0, 0, 5000, nullptr, nullptr);
  if (decoy) benchmark::DoNotOptimize(summary.getNumHitsAboveIdentity(20));
  benchmark::DoNotOptimize(summary.getNumberOfHits());
}

// A "Vm...:" line of /proc/self/status, in KB: VmRSS now, VmHWM the peak. The peak is the
// process's own: a count taken over from the process it was started by does not enter it.
long statusKB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string wanted = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, wanted.size(), wanted) == 0) return std::atol(line.c_str() + wanted.size());
  }
  return 0;
}

// Started as a measuring process (HALVORN_BENCH_MEASURE="<decoy 0 or 1> <file>"), this program
// builds the summary once, prints the peak resident memory in KB above what it held before,
// and ends before the benchmarks run: a fresh process, whose memory holds nothing freed by
// earlier builds.
const bool kMeasuringProcess = [] {
  const char* task = std::getenv("HALVORN_BENCH_MEASURE");
  if (task == nullptr) return false;
  const std::string text(task);
  const long start = statusKB("VmRSS");
  build(text.substr(2), text[0] == '1');
  std::printf("%ld\n", statusKB("VmHWM") - start);
  std::fflush(stdout);
  ::_exit(0);
  return true;
}();

// The peak resident memory, in MB, that building takes in a fresh process.
double peakMB(const std::string& path, bool decoy) {
  const std::string output = path + ".peak";
  const std::string task = "HALVORN_BENCH_MEASURE=" + std::string(decoy ? "1 " : "0 ") + path;
  char* const argv[] = {const_cast<char*>("bench_protein_summary_memory"), nullptr};
  char* const envp[] = {const_cast<char*>(task.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  long grown = -1;
  if (spawned == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream(output) >> grown;
  }
  std::remove(output.c_str());
  return grown < 0 ? -1 : grown / 1024.0;
}

void BM_ProteinSummary(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool decoy = state.range(1) != 0;
  const ShapeFile file(n);
  for (auto _ : state) build(file.path, decoy);
  state.counters["file_KB"] = file.bytes / 1024.0;
  state.counters["peak_MB"] = peakMB(file.path, decoy);
}

BENCHMARK(BM_ProteinSummary)
    ->ArgNames({"hits_and_queries", "decoy"})
    ->ArgsProduct({{500, 1000, 2000, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
