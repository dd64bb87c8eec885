// Peak picking throughput: spectra per second of PeakPicker::detectPeaks on realistic
// profile spectra (peptide-like isotope envelopes of charge 1 to 3 over 400 to 2000 m/z
// with noise) of 10^4 to 2x10^5 points, with the default processing options.
//
// With PEAK_PICKING_MZML_DIR set, the spectra of each size are also written there as
// profile_<points>.mzML (the spectra repeated up to 8 times), so that other peak pickers
// can be timed on the same data (bench/peak_picking_vs_openms.sh).
//
// With PEAK_PICKING_PEAKS set, the peaks of every spectrum of each size are written (untimed) to
// that file with a suffix of the size, one "spectrum m/z charge area S/N sigma rho" line per peak
// with all digits, so that two builds' peak lists can be compared byte for byte.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/peaks/profile_mzml.h"
#include "../tests/peaks/synthetic_profile.h"
#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"

namespace {

// Distinct spectra per size, cycled through by the benchmark.
const std::size_t kSpectraPerSize = 8;
const std::size_t kEnvelopes = 200;
// How often the mzML file repeats the spectra: more for the small spectra, so that a tool's
// timer of hundredths of a second resolves their time; once for the largest.
std::size_t mzmlRepeats(std::size_t points)
{
  return points <= 10000 ? 8 : points <= 50000 ? 2 : 1;
}

std::vector<raxoeng::SpectrumPoints> spectraOf(std::size_t points)
{
  std::vector<raxoeng::SpectrumPoints> spectra;
  for (std::size_t s = 0; s < kSpectraPerSize; ++s) {
    spectra.push_back(peaks_test::realisticProfile(points, kEnvelopes, static_cast<uint32_t>(1000 + 17 * s)));
  }
  const char* folder = std::getenv("PEAK_PICKING_MZML_DIR");
  if (folder != nullptr && *folder != '\0') {
    std::vector<const raxoeng::SpectrumPoints*> all;
    for (std::size_t r = 0; r < mzmlRepeats(points); ++r) {
      for (const auto& s : spectra) all.push_back(&s);
    }
    peaks_test::writeProfileMzML(std::string(folder) + "/profile_" + std::to_string(points) + ".mzML", all);
  }
  return spectra;
}

void BM_DetectPeaks(benchmark::State& state)
{
  const std::size_t points = static_cast<std::size_t>(state.range(0));
  const std::vector<raxoeng::SpectrumPoints> data = spectraOf(points);
  const raxoeng::ProcOpts options;
  std::vector<PAL::SmartPtr<raxoeng::Spectrum>> spectra;
  for (const raxoeng::SpectrumPoints& p : data) {
    PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
    record->formatCode = 1;
    record->profileState = 0;
    record->stepValue = p[1].mz - p[0].mz;
    *record->points = p;
    spectra.emplace_back(new raxoeng::Spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge,
                                               options, raxoeng::EventSocketPtr()));
    spectra.back()->prepare(raxoeng::EventSocketPtr());
  }
  raxoeng::PeakPicker picker;
  const raxoeng::FeatureFlags features(false);
  raxoeng::CancelFlag cancel;
  const char* peaksFile = std::getenv("PEAK_PICKING_PEAKS");
  if (peaksFile != nullptr && *peaksFile != '\0') {
    std::FILE* out = std::fopen((std::string(peaksFile) + "." + std::to_string(points)).c_str(), "w");
    for (std::size_t s = 0; out != nullptr && s < spectra.size(); ++s) {
      const PAL::SmartPtr<raxoeng::PeakColln> peaks =
          picker.detectPeaks(*spectra[s], features, cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
      for (const raxoeng::Peak& p : peaks->peaks()) {
        std::fprintf(out, "%zu %.17g %d %.17g %.17g %.17g %.17g\n", s, p.mz, p.charge, p.area, p.snRatio, p.sigma, p.rho);
      }
    }
    if (out != nullptr) std::fclose(out);
  }
  std::size_t next = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    PAL::SmartPtr<raxoeng::PeakColln> peaks =
        picker.detectPeaks(*spectra[next], features, cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    found += peaks->size();
    benchmark::DoNotOptimize(peaks.get());
    next = (next + 1) % spectra.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["peaks_per_spectrum"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_DetectPeaks)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
