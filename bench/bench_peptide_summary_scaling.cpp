// Peptide-summary memory and time against file size, for two shapes: N queries without
// matches (N = 200,000 gives a 9 MB file), and N queries whose matches all have one sequence
// in one protein (every match duplicates every earlier one). Each run reads the file and builds
// the summary, as a caller does; the counters give the file size and the peak resident memory
// of doing so once in a fresh process.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../tests/results/hits_shape.h"
#include "fresh_process_peak.h"
#include "results/pv_parvexresfile.h"
#include "results/pv_peptidesummary.h"
#include "temp_text_file.h"

namespace {

using halvorn::pv_parvexresfile;
using halvorn::pv_peptidesummary;

void readAndBuild(const std::string& path) {
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  pv_peptidesummary summary(file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
  benchmark::DoNotOptimize(summary.getNumberOfHits());
}

const bool kMeasuringProcess = bench_support::runMeasuringProcess(readAndBuild);

void run(benchmark::State& state, const std::string& text) {
  const bench_support::TempTextFile file("bench_peptide_summary", text);
  for (auto _ : state) readAndBuild(file.path);
  state.counters["file_KB"] = file.bytes / 1024.0;
  state.counters["peak_MB"] = bench_support::peakMBInFreshProcess("bench_peptide_summary_scaling", file.path);
}

void BM_QueriesWithoutMatches(benchmark::State& state) {
  run(state, results_test::hitsWithoutMatches(0, static_cast<int>(state.range(0))));
}

void BM_QueriesOfOneSequence(benchmark::State& state) {
  run(state, results_test::queriesOfOneSequence(static_cast<int>(state.range(0))));
}

// One read and build per size, timed as a caller waits for it.
BENCHMARK(BM_QueriesWithoutMatches)
    ->ArgName("queries")->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QueriesOfOneSequence)
    ->ArgName("queries")->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
