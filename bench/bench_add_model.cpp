// The isotope-envelope model of one peak and its match score, the inner loops of peak
// picking: singly and multiply charged peaks on a square-root axis, the match scores a fit
// asks for on a realistic spectrum of 10^4 points (many masses, charges and widths, so that
// the model reads the normal-CDF table all over, as a fit does), and the rescoring's sums of
// one template run at many positions.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "../tests/peaks/synthetic_profile.h"
#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/signal_kernels.h"
#include "eng/spectrum.h"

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

// Range and match score of trial peaks spread over a prepared spectrum, as the refinement asks
// for them: masses of charge 1 to 3 anywhere on the axis, widths between the minimum and the
// maximum of the default options.
void SpreadMatchScores(benchmark::State& state)
{
  const raxoeng::ProcOpts options;
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 1;
  record->profileState = 0;
  *record->points = peaks_test::realisticProfile(static_cast<std::size_t>(state.range(0)), 200, 1000);
  record->stepValue = (*record->points)[1].mz - (*record->points)[0].mz;
  raxoeng::Spectrum spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, options,
                             raxoeng::EventSocketPtr());
  spectrum.prepare(raxoeng::EventSocketPtr());
  raxoeng::PeakPicker picker;
  raxoeng::CancelFlag cancel;
  // The fit leaves the signal prepared: its axis, extension and residual stay for the trials.
  picker.detectPeaks(spectrum, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(),
                     raxoeng::ProgressPtr());
  struct Trial {
    double mass;
    int16_t charge;
    double sigma;
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<double> where(picker.firstMz() + 5.0, picker.lastMz() - 20.0);
  std::uniform_real_distribution<double> width(options.minPeakWidth() * raxoeng::Signal::kSigmaPerFwhm,
                                               options.maxPeakWidth() * raxoeng::Signal::kSigmaPerFwhm);
  std::uniform_int_distribution<int> charge(1, 3);
  std::vector<Trial> trials(4096);
  for (Trial& t : trials) {
    t.charge = static_cast<int16_t>(charge(random));
    t.mass = where(random) * t.charge;
    t.sigma = width(random);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const Trial& t = trials[next];
    uint32_t first = 0, last = 0;
    picker.peakRange(t.mass, t.charge, t.sigma, first, last, true);
    benchmark::DoNotOptimize(picker.matchScore(t.mass, t.charge, t.sigma, first, last));
    next = (next + 1) % trials.size();
  }
}

// One template run of `range(0)` values added to the scores of 4096 positions, as the
// rescoring after a subtraction adds each run of a template where it meets the signal.
void OneRunScores(benchmark::State& state)
{
  const int64_t count = state.range(0);
  const int64_t positions = 4096;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 4.0);
  std::vector<double> run(static_cast<std::size_t>(count));
  for (double& t : run) t = value(random);
  std::vector<double> signal(static_cast<std::size_t>(positions + count));
  for (double& s : signal) s = value(random);
  std::vector<double> score(static_cast<std::size_t>(positions), 0.0);
  for (auto _ : state) {
    raxoeng::signal_kernels::accumulateRun(run.data(), count, signal.data(), 0, 0, positions - 1, score.data());
    benchmark::DoNotOptimize(score.data());
  }
  state.SetItemsProcessed(state.iterations() * positions);
}

}  // namespace

BENCHMARK(OneRunScores)->Arg(8)->Arg(25)->Arg(60);
BENCHMARK(SpreadMatchScores)->Arg(10000)->Arg(50000);
BENCHMARK(AddModel)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(MatchScore)->Arg(1)->Arg(2)->Arg(4);
