// Protein-summary memory against file size: a results file of N protein hits and N empty
// query parts (no hit has a match line; N = 4000 gives the 233 KB shape), its protein summary
// built with and without the decoy statistics (which build two more summaries). Each
// measurement of memory runs in a child process: the counters give the file size and the
// child's peak resident memory above what it held when it started; the timing is the
// construction (and decoy count) in this process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../tests/results/hits_shape.h"
#include "pv_parvexresfile.h"
#include "pv_proteinsummary.h"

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

long residentKB() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The peak resident memory, in MB, that building takes above the child's start.
double peakMB(const std::string& path, bool decoy) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const long start = residentKB();
    build(path, decoy);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long grown = usage.ru_maxrss - start;
    const ssize_t written = ::write(pipeFds[1], &grown, sizeof grown);
    ::_exit(written == sizeof grown ? 0 : 1);
  }
  ::close(pipeFds[1]);
  long grown = -1;
  if (::read(pipeFds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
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
