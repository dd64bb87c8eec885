// Running median of one million points for baseline windows from 3 to 999 points, and of a
// scan's worth of points (17,000, a profile MS/MS scan on the fit's grid) with the window the
// peak job takes for it (999), as it does once a scan for the floor level or the baseline, and
// of a scan on a fine grid, mostly 0.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "math_xtra/math_xtra.h"

namespace {

std::vector<double> noisyPeaks(std::size_t count)
{
  std::mt19937 rng(42);
  std::normal_distribution<double> noise(100.0, 10.0);
  std::vector<double> v(count);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = noise(rng) + ((i % 5000) < 20 ? 1000.0 : 0.0);
  return v;
}

const std::vector<double>& input()
{
  static const std::vector<double> values = noisyPeaks(1000000);
  return values;
}

void RunningMedian(benchmark::State& state)
{
  const std::vector<double>& in = input();
  std::vector<double> out;
  for (auto _ : state) {
    math_xtra::runningMedian(in, static_cast<uint32_t>(state.range(0)), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// A scan: the job's unit of work.
void RunningMedianOfAScan(benchmark::State& state)
{
  static const std::vector<double> in = noisyPeaks(17000);
  std::vector<double> out;
  for (auto _ : state) {
    math_xtra::runningMedian(in, static_cast<uint32_t>(state.range(0)), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// A scan on the suited settings' grid: about 166,000 points, 100 a Da, almost all 0 between
// narrow peaks, as the floor level of a centroided or sparse profile scan sees it.
void RunningMedianOfAGrid(benchmark::State& state)
{
  static const std::vector<double> in = [] {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> height(10.0, 1000.0);
    std::vector<double> v(166000, 0.0);
    for (std::size_t i = 0; i + 5 < v.size(); i += 50 + rng() % 100) {
      for (std::size_t j = 0; j < 5; ++j) v[i + j] = height(rng);
    }
    return v;
  }();
  std::vector<double> out;
  for (auto _ : state) {
    math_xtra::runningMedian(in, static_cast<uint32_t>(state.range(0)), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

}  // namespace

BENCHMARK(RunningMedianOfAGrid)->Arg(999)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningMedianOfAScan)->Arg(999)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningMedian)->Arg(3)->Arg(11)->Arg(101)->Arg(501)->Arg(999)->Unit(benchmark::kMillisecond);
