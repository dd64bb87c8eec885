// Regridding an unevenly sampled profile of 200 000 points and uncentroiding 5 000 centroids.

#include <benchmark/benchmark.h>

#include <random>

#include "ds/ds_spectrum.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"

namespace {

// The fixed seed gives the same profile on every run. Gaps are positive, so m/z rises strictly;
// they average 0.011, so 200000 points reach from 300 to about 2500.
PAL::SmartPtr<raxoeng::DsSpectrum> unevenProfile(std::size_t count)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> gap(0.002, 0.02);
  std::uniform_real_distribution<double> height(0.0, 1000.0);
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = 1;
  double mz = 300.0;
  // The gap is added after the push, so the first point lies at exactly 300.
  for (std::size_t i = 0; i < count; ++i, mz += gap(rng)) record->points->push_back({mz, height(rng)});
  return record;
}

// With gaps averaging 0.275, 5000 centroids of equal height run from 200 to about 1575.
PAL::SmartPtr<raxoeng::DsSpectrum> centroids(std::size_t count)
{
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> gap(0.05, 0.5);
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 0;
  double mz = 200.0;
  for (std::size_t i = 0; i < count; ++i, mz += gap(rng)) record->points->push_back({mz, 100.0});
  return record;
}

// Copies the points by value into a new record, so work on the copy leaves the source as
// generated. A generator that sets a further field needs it copied here too.
PAL::SmartPtr<raxoeng::DsSpectrum> copyOf(const PAL::SmartPtr<raxoeng::DsSpectrum>& source)
{
  PAL::SmartPtr<raxoeng::DsSpectrum> copy(new raxoeng::DsSpectrum());
  copy->formatCode = source->formatCode;
  copy->profileState = source->profileState;
  *copy->points = *source->points;
  return copy;
}

void Regrid(benchmark::State& state)
{
  const PAL::SmartPtr<raxoeng::DsSpectrum> source = unevenProfile(200000);
  const raxoeng::ProcOpts options;
  for (auto _ : state) {
    // Each iteration regrids a fresh spectrum, not an already regridded one; the copy and
    // construction stay outside the timing.
    state.PauseTiming();
    raxoeng::Spectrum spectrum(copyOf(source), raxoeng::ScanType(0, 1, 0), 0.0, 32767, options, {});
    state.ResumeTiming();
    spectrum.regrid({}, 0.01, true);
    benchmark::DoNotOptimize(spectrum.points().data());
  }
  // The rate counts input points, whatever number the new grid holds.
  state.SetItemsProcessed(state.iterations() * 200000);
}

void Uncentroid(benchmark::State& state)
{
  const PAL::SmartPtr<raxoeng::DsSpectrum> source = centroids(5000);
  const raxoeng::ProcOpts options;
  for (auto _ : state) {
    state.PauseTiming();
    raxoeng::Spectrum spectrum(copyOf(source), raxoeng::ScanType(0, 1, 0), 0.0, 32767, options, {});
    state.ResumeTiming();
    spectrum.uncentroid({});
    benchmark::DoNotOptimize(spectrum.points().data());
  }
  // Items are the centroids put in, not the profile points made from them.
  state.SetItemsProcessed(state.iterations() * 5000);
}

}  // namespace

BENCHMARK(Regrid)->Unit(benchmark::kMillisecond);
BENCHMARK(Uncentroid)->Unit(benchmark::kMillisecond);
