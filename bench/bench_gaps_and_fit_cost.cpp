// What a spectrum costs the peak fit when its points are unusual, and what it gives: each case
// is one detectPeaks (default processing options unless named) on a spectrum made in code,
// timed once per iteration; the counters are the peaks found and the peaks that lie where
// nothing was measured.
//
//   StrayPoint/<m/z>      a window m/z 800-802 (100 points per Da, one peak at 801) and one
//                         stray point at m/z 1e6 or 3e6, as text XY (points as they lie)
//   TwoWindows/<apart>    two 2-Da windows with a noisy floor and one peak each, 200 or 20 Da
//                         apart, as text XY and (Regrid) as a profile its source asks to regrid;
//                         gap peaks: peaks between the windows
//   FinePoints/<points>/<span x 1000>
//                         a profile of that many points over that span (m/z from 800) as text
//                         XY: 6,144 and 6,145 over 0.099 Da, 28,096 over 0.101, 100,000 over 1 Da
//                         and over 100 Da
//   WideScans/20          20 profile scans of 6 Da at 1,000 points per Da (regridding at 1,000
//                         points per Da), expected width 10 (maximum 10)
//   FitGrid/<points per expected width>/<peak FWHM x 1000>/<baseline>
//                         one envelope at m/z 800.3 (total 50,000, noise 5) over m/z 799.3-802.3 as
//                         text XY, sampled that many points per expected width (0.1); baseline 1: on
//                         a floor of 200 with baseline correction, 0: on a floor of 0 without. The
//                         peak as found (above 128 points per width, on the fit-grid copy) and as
//                         the fit on every point gives it (0: no peak within 0.05 of 800.3);
//                         counters area_exact, area_copy, sn_exact, sn_copy and the ratios
//                         copy / exact. The copy's signal-to-noise ratio is taken against the
//                         noise of the points as sampled, so both ratios are equal.
//
//   build/bench/bench_gaps_and_fit_cost --benchmark_min_time=0.01
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "eng/signal.h"

#include "../tests/peaks/synthetic_profile.h"
#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"

namespace {

PAL::SmartPtr<raxoeng::Spectrum> spectrumOf(const raxoeng::SpectrumPoints& points, const raxoeng::ProcOpts& options,
                                            int32_t gridState)
{
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = gridState;
  *record->points = points;
  return PAL::SmartPtr<raxoeng::Spectrum>(new raxoeng::Spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0,
                                                                raxoeng::kUnknownCharge, options,
                                                                raxoeng::EventSocketPtr()));
}

// Prepares and fits `points` once per iteration; counts the peaks and those inside (lo, hi).
void fit(benchmark::State& state, const raxoeng::SpectrumPoints& points, const raxoeng::ProcOpts& options,
         int32_t gridState, double lo = 0.0, double hi = 0.0)
{
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  std::size_t peaks = 0;
  std::size_t inGap = 0;
  for (auto _ : state) {
    PAL::SmartPtr<raxoeng::Spectrum> spectrum = spectrumOf(points, options, gridState);
    peaks = 0;
    inGap = 0;
    try {
      spectrum->prepare(raxoeng::EventSocketPtr());
      const PAL::SmartPtr<raxoeng::PeakColln> found = picker.detectPeaks(
          *spectrum, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
      for (const raxoeng::Peak& p : found->peaks()) {
        ++peaks;
        if (p.mz > lo && p.mz < hi) ++inGap;
      }
    } catch (...) {
      state.SetLabel("refused");
    }
  }
  state.counters["peaks"] = static_cast<double>(peaks);
  state.counters["gap_peaks"] = static_cast<double>(inGap);
}

void BM_StrayPoint(benchmark::State& state)
{
  raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(800.0, 802.0, 100.0, {{801.0, 1, 30000.0, 0.05}}, 200.0, 20.0, 3);
  points.push_back({static_cast<double>(state.range(0)), 250.0});
  fit(state, points, raxoeng::ProcOpts(), 0, 803.0, 1e7);
}
BENCHMARK(BM_StrayPoint)->Arg(1000000)->Arg(3000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void twoWindows(benchmark::State& state, int32_t gridState)
{
  const double apart = static_cast<double>(state.range(0));
  raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(600.0, 602.0, 100.0, {{600.6, 1, 30000.0, 0.05}}, 200.0, 20.0, 11);
  const raxoeng::SpectrumPoints far = peaks_test::syntheticProfile(
      602.0 + apart, 604.0 + apart, 100.0, {{602.6 + apart, 1, 30000.0, 0.05}}, 200.0, 20.0, 12);
  points.insert(points.end(), far.begin(), far.end());
  fit(state, points, raxoeng::ProcOpts(), gridState, 602.5, 601.5 + apart);
}
void BM_TwoWindows(benchmark::State& state) { twoWindows(state, 0); }
void BM_TwoWindowsRegrid(benchmark::State& state) { twoWindows(state, 1); }
BENCHMARK(BM_TwoWindows)->Arg(200)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoWindowsRegrid)->Arg(200)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FinePoints(benchmark::State& state)
{
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const double span = static_cast<double>(state.range(1)) / 1000.0;
  const double centre = 800.0 + std::min(0.05, span / 2.0);
  raxoeng::SpectrumPoints points = peaks_test::syntheticProfile(
      800.0, 800.0 + span + 0.5 * span / static_cast<double>(count - 1), static_cast<double>(count - 1) / span,
      {{centre, 1, 50000.0, 0.02}}, 200.0, 5.0, 9);
  points.resize(count);
  fit(state, points, raxoeng::ProcOpts(), 0);
}
BENCHMARK(BM_FinePoints)
    ->Args({6144, 99})
    ->Args({6145, 99})
    ->Args({28096, 101})
    ->Args({100000, 1000})
    ->Args({100000, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_WideScans(benchmark::State& state)
{
  raxoeng::ProcOpts options;
  options.setPeakWidthRange(0.01, 10.0, 10.0);
  options.setRegriddingPointsPerDa(raxoeng::optionScanType(1), 1000);
  std::vector<raxoeng::SpectrumPoints> scans;
  for (int64_t s = 0; s < state.range(0); ++s) {
    const double first = 500.0 + 10.0 * static_cast<double>(s);
    scans.push_back(peaks_test::syntheticProfile(first, first + 6.0, 1000.0, {{first + 2.0, 1, 50000.0, 0.05}}, 200.0,
                                                 5.0, static_cast<uint32_t>(40 + s)));
  }
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  std::size_t peaks = 0;
  for (auto _ : state) {
    peaks = 0;
    for (const raxoeng::SpectrumPoints& points : scans) {
      PAL::SmartPtr<raxoeng::Spectrum> spectrum = spectrumOf(points, options, 1);
      spectrum->prepare(raxoeng::EventSocketPtr());
      peaks += picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(),
                                  raxoeng::ProgressPtr())
                   ->peaks()
                   .size();
    }
  }
  state.counters["peaks"] = static_cast<double>(peaks);
}
BENCHMARK(BM_WideScans)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// The fit on the fit-grid copy against the fit on every point (Signal::prepare and fitPeaks
// on the spectrum itself), for the peak nearest 800.3.
void BM_FitGrid(benchmark::State& state)
{
  const double perWidth = static_cast<double>(state.range(0));
  const double fwhm = static_cast<double>(state.range(1)) / 1000.0;
  raxoeng::ProcOpts options;
  const bool baseline = state.range(2) != 0;
  options.setBaselineCorrection(baseline);
  const double perDa = perWidth / options.expectedPeakWidth();
  const raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(799.3, 802.3, perDa, {{800.3, 1, 50000.0, fwhm}}, baseline ? 200.0 : 0.0, 5.0, 9);
  const PAL::SmartPtr<raxoeng::Spectrum> spectrum = spectrumOf(points, options, 0);
  spectrum->prepare(raxoeng::EventSocketPtr());
  raxoeng::CancelFlag cancel;
  const auto nearest = [](const std::vector<raxoeng::Peak>& peaks) {
    raxoeng::Peak best;
    for (const raxoeng::Peak& p : peaks) {
      if (std::fabs(p.mz - 800.3) < 0.05 && p.snRatio > best.snRatio) best = p;
    }
    return best;
  };
  raxoeng::Peak copy;
  raxoeng::Peak exact;
  for (auto _ : state) {
    raxoeng::PeakPicker picker;
    copy = nearest(picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(),
                                      raxoeng::ProgressPtr())
                       ->peaks());
    std::vector<raxoeng::TargetMzEntry> targets;
    picker.prepare(*spectrum, options, 0.0, targets, raxoeng::EventSocketPtr(), &cancel);
    const PAL::SmartPtr<raxoeng::PeakPicker::SignalPeaks> all = picker.fitPeaks(
        *spectrum, options, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    std::vector<raxoeng::Peak> peaks;
    for (const raxoeng::PeakPicker::SignalPeakPtr& p : *all) peaks.push_back(p->peak);
    exact = nearest(peaks);
  }
  state.counters["area_exact"] = exact.area;
  state.counters["area_copy"] = copy.area;
  state.counters["area_ratio"] = exact.area > 0.0 ? copy.area / exact.area : 0.0;
  state.counters["sn_exact"] = exact.snRatio;
  state.counters["sn_copy"] = copy.snRatio;
  state.counters["sn_ratio"] = exact.snRatio > 0.0 ? copy.snRatio / exact.snRatio : 0.0;
}
BENCHMARK(BM_FitGrid)
    ->ArgsProduct({{129, 400, 1000, 2000}, {20, 50, 100}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
