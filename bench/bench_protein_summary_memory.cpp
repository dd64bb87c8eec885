// Protein-summary memory against file size: a results file of N protein hits and N empty
// query parts (no hit has a match line; N = 4000 gives the 233 KB shape), its protein summary
// built with and without the decoy statistics (which build two more summaries). Memory is
// measured in a fresh process started for it: the counters give the file size and that
// process's peak resident memory above what it held before building; the timing is the
// construction (and decoy count) in this process.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tests/results/hits_shape.h"
#include "fresh_process_peak.h"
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

// Started as a measuring process (task "<decoy 0 or 1> <file>"), this program builds the
// summary once and ends before the benchmarks run.
const bool kMeasuringProcess = bench_support::runMeasuringProcess(
    [](const std::string& task) { build(task.substr(2), task[0] == '1'); });

double peakMB(const std::string& path, bool decoy) {
  return bench_support::peakMBInFreshProcess("bench_protein_summary_memory", std::string(decoy ? "1 " : "0 ") + path);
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
