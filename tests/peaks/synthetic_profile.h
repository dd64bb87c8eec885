#pragma once
// Synthetic profile spectra for the peak-picking tests and benchmarks: isotope envelopes of
// Gaussian peaks on an even m/z grid over a constant baseline, with seeded Gaussian noise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ds/ds_spectrum.h"
#include "eng/proc_opts.h"
#include "eng/signal.h"
#include "eng/spectrum.h"

namespace peaks_test {
// One MS/MS profile scan as an mzXML scan delivers it (format 3, regridded), prepared with
// `options`.
inline PAL::SmartPtr<raxoeng::Spectrum> preparedScan(const raxoeng::SpectrumPoints& points,
                                                     const raxoeng::ProcOpts& options,
                                                     double precursorMz = 1500.0, int16_t precursorCharge = 2)
{
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = 1;
  *record->points = points;
  PAL::SmartPtr<raxoeng::Spectrum> spectrum(
      new raxoeng::Spectrum(record, raxoeng::ScanType(0, 2, 0), precursorMz, precursorCharge, options,
                            raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  return spectrum;
}


// The settings a user of finely sampled MS/MS profiles chooses: charges up to 4, uncentroiding
// and regridding at 100 points per Da, half-width 0.02, a list from one peak.
inline raxoeng::ProcOpts suitedMsmsOptions() {
  raxoeng::ProcOpts options;
  const raxoeng::ScanType msms = raxoeng::optionScanType(2);
  options.setMaxPeakCharge(msms, 4);
  options.setUncentroidingPointsPerDa(msms, 100);
  options.setRegriddingPointsPerDa(msms, 100);
  options.setUncentroidingHalfWidth(msms, 0.02);
  options.setMinPeakCount(msms, 1);
  return options;
}

struct Envelope {
  double mz;         // monoisotopic m/z
  int16_t charge;    // positive
  double total;      // summed intensity of the envelope's points
  double fwhm;       // full width at half maximum of each isotope peak
};

// Points from `first` to `last` m/z every 1/pointsPerDa; intensity baseline + noise +
// envelopes (each isotope's Gaussian integrated over the point's bin).
inline raxoeng::SpectrumPoints syntheticProfile(double first, double last, double pointsPerDa,
                                                const std::vector<Envelope>& envelopes, double baseline,
                                                double noiseSd, uint32_t seed)
{
  const double step = 1.0 / pointsPerDa;
  const std::size_t count = static_cast<std::size_t>(std::floor((last - first) * pointsPerDa)) + 1;
  raxoeng::SpectrumPoints points(count);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, noiseSd);
  for (std::size_t i = 0; i < count; ++i) {
    points[i].mz = first + static_cast<double>(i) * step;
    points[i].intensity = baseline + (noiseSd > 0.0 ? noise(random) : 0.0);
  }
  std::vector<double> terms;
  for (const Envelope& e : envelopes) {
    raxoeng::isotopeEnvelope(e.mz * e.charge, terms);
    const double sigma = e.fwhm * 0.42466090014400937;
    for (std::size_t k = 0; k < terms.size(); ++k) {
      const double mu = e.mz + static_cast<double>(k) * raxoeng::Signal::kIsotopeSpacing / e.charge;
      const double lo = mu - 6.0 * sigma;
      const double hi = mu + 6.0 * sigma;
      const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>((lo - first) / step));
      const std::ptrdiff_t to =
          std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(count) - 1, static_cast<std::ptrdiff_t>((hi - first) / step) + 1);
      for (std::ptrdiff_t i = from; i <= to; ++i) {
        const double a = (points[i].mz - 0.5 * step - mu) / (sigma * std::sqrt(2.0));
        const double b = (points[i].mz + 0.5 * step - mu) / (sigma * std::sqrt(2.0));
        points[i].intensity += e.total * terms[k] * 0.5 * (std::erf(b) - std::erf(a));
      }
    }
  }
  return points;
}

// A peptide-like MS spectrum of about `count` points from 400 to 2000 m/z: `peaks` envelopes
// of charge 1 to 3 with log-uniform heights and widths that grow with m/z.
inline raxoeng::SpectrumPoints realisticProfile(std::size_t count, std::size_t peaks, uint32_t seed,
                                                std::vector<Envelope>* truth = nullptr)
{
  const double first = 400.0;
  const double last = 2000.0;
  const double pointsPerDa = static_cast<double>(count - 1) / (last - first);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> where(first + 5.0, last - 10.0);
  std::uniform_real_distribution<double> logHeight(std::log(200.0), std::log(200000.0));
  std::uniform_int_distribution<int> charge(1, 3);
  std::vector<Envelope> envelopes;
  for (std::size_t i = 0; i < peaks; ++i) {
    const double mz = where(random);
    // Resolution 15000 at the grid's limit: never narrower than three points.
    const double fwhm = std::max(mz / 15000.0, 3.0 / pointsPerDa);
    envelopes.push_back({mz, static_cast<int16_t>(charge(random)), std::exp(logHeight(random)), fwhm});
  }
  if (truth != nullptr) *truth = envelopes;
  return syntheticProfile(first, last, pointsPerDa, envelopes, 50.0, 5.0, seed + 1);
}

// 40 fragments of charge 1 and 2 over m/z 150-1400, envelope totals over two decades, FWHM 0.05,
// in order of m/z.
inline std::vector<Envelope> fortyFragments(uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> where(150.0, 1400.0);
  std::uniform_real_distribution<double> logTotal(std::log(3000.0), std::log(300000.0));
  std::vector<Envelope> result;
  for (int i = 0; i < 40; ++i) {
    result.push_back({where(random), static_cast<int16_t>(1 + i % 2), std::exp(logTotal(random)), 0.05});
  }
  std::sort(result.begin(), result.end(), [](const Envelope& a, const Envelope& b) { return a.mz < b.mz; });
  return result;
}

// How a list of peaks meets the truth: the envelopes with a peak within `tolerance` of their
// monoisotopic m/z (and of those, the envelopes with such a peak at their charge), the peaks
// listed, and the peaks within it of no envelope.
struct TruthMatch {
  std::size_t envelopes = 0;
  std::size_t withCharge = 0;
  std::size_t peaks = 0;
  std::size_t unexplained = 0;
};

template <class Peaks>
TruthMatch matchTruth(const Peaks& peaks, const std::vector<Envelope>& envelopes, double tolerance = 0.02)
{
  const auto near = [tolerance](double mz, const Envelope& e) { return std::fabs(mz - e.mz) < tolerance; };
  TruthMatch match;
  match.peaks = peaks.size();
  for (const Envelope& e : envelopes) {
    if (std::any_of(peaks.begin(), peaks.end(), [&](const auto& p) { return near(p.mz, e); })) ++match.envelopes;
    if (std::any_of(peaks.begin(), peaks.end(), [&](const auto& p) { return near(p.mz, e) && p.charge == e.charge; }))
      ++match.withCharge;
  }
  for (const auto& p : peaks) {
    if (std::none_of(envelopes.begin(), envelopes.end(), [&](const Envelope& e) { return near(p.mz, e); }))
      ++match.unexplained;
  }
  return match;
}

}  // namespace peaks_test
