// The isotope-envelope model of one peak and its match score, the inner loops of peak
// picking: singly and multiply charged peaks on a square-root axis.

#include <benchmark/benchmark.h>

#include <vector>

#include "eng/signal.h"

namespace {

void prepareAxis(raxoeng::Signal& signal)
{
  // m/z = (10 + 0.0005 i)^2 over 100 000 points: 100 to about 3600.
  signal.setAxis({10.0, 0.0005, 0.0, 0.0, 0.0}, true, 100000);
  signal.full().assign(100000, 1.0);
}

void AddModel(benchmark::State& state)
{
  raxoeng::Signal signal{raxoeng::RefineParams()};
  prepareAxis(signal);
  const int16_t charge = static_cast<int16_t>(state.range(0));
  const double mass = 1500.0 * charge;
  uint32_t first = 0, last = 0;
  signal.peakRange(mass, charge, 0.02, first, last, true);
  std::vector<double> out;
  for (auto _ : state) {
    signal.addModel(mass, charge, 0.02, 100.0, first, last, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void MatchScore(benchmark::State& state)
{
  raxoeng::Signal signal{raxoeng::RefineParams()};
  prepareAxis(signal);
  const int16_t charge = static_cast<int16_t>(state.range(0));
  const double mass = 1500.0 * charge;
  uint32_t first = 0, last = 0;
  signal.peakRange(mass, charge, 0.02, first, last, true);
  for (auto _ : state) benchmark::DoNotOptimize(signal.matchScore(mass, charge, 0.02, first, last));
}

}  // namespace

BENCHMARK(AddModel)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(MatchScore)->Arg(1)->Arg(2)->Arg(4);
