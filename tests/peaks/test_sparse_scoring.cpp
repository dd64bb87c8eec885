// The matched filter's sparse path (scores only where the template meets a point of the
// signal that is not zero, one template run at a time) against the dense path (every
// position, every run): the same peaks to the bit and the same scores, on spectra with gaps
// of zeros, signal at the very ends, noise-only stretches, kept ranges and targets; and its
// parts: the map of non-zero blocks, the one-run kernel, the largest score of a block and how
// far a new template reaches, each against its scalar form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/signal.h"
#include "eng/signal_kernels.h"
#include "eng/signal_support.h"
#include "eng/spectrum.h"
#include "same_peaks.h"
#include "synthetic_profile.h"

namespace {

using PAL::SmartPtr;
using raxoeng::PeakColln;
using raxoeng::PeakPicker;
using raxoeng::ProcOpts;
using raxoeng::Spectrum;
namespace kernels = raxoeng::signal_kernels;

using peaks_test::sameBits;

// ---- the map of non-zero blocks ----------------------------------------------------------------

// Every stretch the map visits, against the values themselves: the stretches ascend, stay
// inside lo..hi, hold every non-zero point of lo..hi, and start and end in a block that has one.
void expectStretches(const raxoeng::SignalSupport& support, const std::vector<double>& values, int64_t lo,
                     int64_t hi)
{
  const int64_t block = raxoeng::SignalSupport::kBlock;
  std::vector<bool> covered(values.size(), false);
  int64_t previousEnd = lo - 2;
  support.forEachStretch(lo, hi, [&](int64_t a, int64_t b) {
    ASSERT_LE(lo, a);
    ASSERT_LE(a, b);
    ASSERT_LE(b, hi);
    ASSERT_GT(a, previousEnd + 1) << "stretches " << previousEnd << " and " << a << " should be one";
    previousEnd = b;
    for (int64_t i = a; i <= b; ++i) covered[static_cast<std::size_t>(i)] = true;
    auto blockHasValue = [&](int64_t i) {
      const int64_t first = i / block * block;
      for (int64_t k = first; k < first + block && k < static_cast<int64_t>(values.size()); ++k) {
        if (values[static_cast<std::size_t>(k)] != 0.0) return true;
      }
      return false;
    };
    EXPECT_TRUE(blockHasValue(a)) << a;
    EXPECT_TRUE(blockHasValue(b)) << b;
  });
  bool anyNonZero = false;
  for (int64_t i = lo; i <= hi; ++i) {
    if (values[static_cast<std::size_t>(i)] != 0.0) {
      anyNonZero = true;
      ASSERT_TRUE(covered[static_cast<std::size_t>(i)]) << "non-zero point " << i << " outside every stretch";
    }
  }
  // Whether any block of lo..hi is set: always where a point is not zero, and never where
  // no stretch meets lo..hi.
  if (anyNonZero) EXPECT_TRUE(support.anySet(lo, hi)) << lo << ".." << hi;
  EXPECT_EQ(support.anySet(lo, hi), previousEnd >= lo) << lo << ".." << hi;
}

TEST(SignalSupport, StretchesHoldEveryNonZeroPointAndFollowUpdates)
{
  std::mt19937 random(3);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t count = 1 + static_cast<std::size_t>(random() % 3000);
    std::vector<double> values(count, 0.0);
    // Runs of signal (including a NaN and a -0.0) at random places, sometimes at the ends.
    const int runs = static_cast<int>(random() % 8);
    for (int r = 0; r < runs; ++r) {
      const std::size_t first = trial % 5 == 0 && r == 0 ? 0 : random() % count;
      const std::size_t length = 1 + random() % 40;
      for (std::size_t i = first; i < std::min(count, first + length); ++i) values[i] = 1.0 + static_cast<double>(i % 7);
    }
    if (trial % 7 == 0) values[count - 1] = 2.5;
    if (trial % 11 == 0) values[random() % count] = std::nan("");
    if (trial % 13 == 0) values[random() % count] = -0.0;
    raxoeng::SignalSupport support;
    support.rebuild(values.data(), count);
    const int64_t lo = static_cast<int64_t>(random() % count);
    const int64_t hi = lo + static_cast<int64_t>(random() % (count - static_cast<std::size_t>(lo)));
    expectStretches(support, values, 0, static_cast<int64_t>(count) - 1);
    expectStretches(support, values, lo, hi);
    // Clear a stretch and set a few points, as the fit does when it subtracts a peak.
    const std::size_t a = random() % count;
    const std::size_t b = std::min(count - 1, a + random() % 200);
    for (std::size_t i = a; i <= b; ++i) values[i] = (i % 17 == 0) ? -0.25 : 0.0;
    support.update(values.data(), a, b);
    expectStretches(support, values, 0, static_cast<int64_t>(count) - 1);
    expectStretches(support, values, lo, hi);
  }
}

// ---- the one-run kernel --------------------------------------------------------------------------

TEST(SparseScoring, OneRunAddsItsOwnSumsToEveryPosition)
{
  std::mt19937 random(5);
  std::uniform_real_distribution<double> value(-3.0, 5.0);
  for (int trial = 0; trial < 300; ++trial) {
    const int64_t count = 1 + trial % 37;
    std::vector<double> run(static_cast<std::size_t>(count));
    for (double& t : run) t = value(random);
    std::vector<double> signal(static_cast<std::size_t>(count + 30 + trial % 11));
    for (double& s : signal) s = trial % 3 == 0 ? 0.0 : value(random);
    const int64_t offset = trial % count;
    const int64_t from = offset;
    const int64_t to = static_cast<int64_t>(signal.size()) - count + offset;
    std::vector<double> start(signal.size());
    for (double& s : start) s = value(random);
    std::vector<double> fast = start;
    std::vector<double> scalar = start;
    kernels::accumulateRun(run.data(), count, signal.data(), offset, from, to, fast.data());
    kernels::accumulateRunScalar(run.data(), count, signal.data(), offset, from, to, scalar.data());
    for (int64_t j = 0; j < static_cast<int64_t>(signal.size()); ++j) {
      double expected = start[static_cast<std::size_t>(j)];
      if (j >= from && j <= to) expected += kernels::dotProduct(run.data(), signal.data() + (j - offset), count);
      ASSERT_TRUE(sameBits(fast[static_cast<std::size_t>(j)], expected)) << "trial " << trial << " position " << j;
      ASSERT_TRUE(sameBits(scalar[static_cast<std::size_t>(j)], expected)) << "trial " << trial << " position " << j;
    }
  }
}

// The last positions of a range (fewer than a vector holds) read no point past their own
// windows and write no score past the range: NaNs there stay out of every sum and in place.
TEST(SparseScoring, OneRunStopsAtTheRangesLastPosition)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-3.0, 5.0);
  const double nan = std::nan("");
  for (int trial = 0; trial < 200; ++trial) {
    const int64_t count = 1 + trial % 23;
    std::vector<double> run(static_cast<std::size_t>(count));
    for (double& t : run) t = value(random);
    const int64_t positions = 1 + trial % 29;
    const int64_t offset = trial % count;
    const int64_t from = offset + trial % 3;
    const int64_t to = from + positions - 1;
    // The windows of from..to, then NaNs: a point read past them spoils a sum.
    std::vector<double> signal(static_cast<std::size_t>(to - offset + count + 9), nan);
    for (int64_t i = 0; i < to - offset + count; ++i) signal[static_cast<std::size_t>(i)] = value(random);
    std::vector<double> start(signal.size(), nan);
    for (int64_t j = from; j <= to; ++j) start[static_cast<std::size_t>(j)] = trial % 2 == 0 ? 0.0 : value(random);
    std::vector<double> fast = start;
    kernels::accumulateRun(run.data(), count, signal.data(), offset, from, to, fast.data());
    for (std::size_t j = 0; j < fast.size(); ++j) {
      double expected = start[j];
      const int64_t at = static_cast<int64_t>(j);
      if (at >= from && at <= to) expected += kernels::dotProduct(run.data(), signal.data() + (at - offset), count);
      ASSERT_TRUE(sameBits(fast[j], expected)) << "trial " << trial << " position " << j;
    }
  }
}

// Lone peaks in runs of zeros (centroids on a grid, a profile stored without its floor): each
// position's sum is the scalar sum to the bit, whatever the run's length (every remainder of
// four), where the peak falls in the windows (front, middle, end, the first and last point), how
// many positions share it, the signs of the run, and scores of -0 (an all-zero window adds +0).
// A run holding a value that is not finite multiplies the zeros too.
TEST(SparseScoring, OneRunOverLonePeaksIsTheScalarSumToTheBit)
{
  struct Case {
    int64_t count;      // run length
    int64_t positions;  // positions scored
    int64_t peakAt;     // first point of the peak, from the first window's start
    int64_t peakWidth;  // points of the peak (0: all zeros)
    bool negativeRun;   // run values of both signs
    double runValue;    // put in the middle of the run when not 0 (a value that is not finite)
  };
  const double inf = HUGE_VAL;
  const Case cases[] = {
      {37, 40, 18, 6, false, 0.0},   {37, 40, 0, 3, true, 0.0},    {37, 40, 75, 1, false, 0.0},
      {40, 16, 30, 5, false, 0.0},   {41, 17, 54, 2, true, 0.0},   {42, 5, 3, 1, false, 0.0},
      {43, 64, 100, 9, true, 0.0},   {1, 33, 10, 1, false, 0.0},   {3, 20, 21, 1, true, 0.0},
      {12, 48, 0, 0, false, 0.0},    {25, 31, 20, 40, false, 0.0}, {37, 40, 18, 6, false, inf},
      {29, 24, 40, 3, false, std::nan("")},
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(0.5, 5.0);
  for (const Case& c : cases) {
    std::vector<double> run(static_cast<std::size_t>(c.count));
    for (std::size_t i = 0; i < run.size(); ++i) run[i] = (c.negativeRun && i % 3 == 1 ? -1.0 : 1.0) * value(random);
    if (c.runValue != 0.0) run[run.size() / 2] = c.runValue;
    const int64_t offset = c.count / 2;
    const int64_t from = offset;
    const int64_t to = from + c.positions - 1;
    // The windows of from..to read points 0 .. positions + count - 2.
    std::vector<double> signal(static_cast<std::size_t>(c.positions + c.count - 1), 0.0);
    for (int64_t k = 0; k < c.peakWidth && c.peakAt + k < static_cast<int64_t>(signal.size()); ++k) {
      signal[static_cast<std::size_t>(c.peakAt + k)] = k % 4 == 2 ? -0.0 : value(random);
    }
    std::vector<double> start(static_cast<std::size_t>(to + 1));
    for (std::size_t j = 0; j < start.size(); ++j) start[j] = j % 5 == 0 ? -0.0 : value(random);
    std::vector<double> fast = start;
    kernels::accumulateRun(run.data(), c.count, signal.data(), offset, from, to, fast.data());
    for (int64_t j = 0; j <= to; ++j) {
      double expected = start[static_cast<std::size_t>(j)];
      if (j >= from) expected += kernels::dotProduct(run.data(), signal.data() + (j - offset), c.count);
      ASSERT_TRUE(sameBits(fast[static_cast<std::size_t>(j)], expected))
          << "run " << c.count << ", peak at " << c.peakAt << ", position " << j;
    }
  }
}

// ---- the largest score of a block ---------------------------------------------------------------

// The vector scan against the scalar loop, to the bit: every length up to a few vectors, the
// largest value in every lane and in the tail, NaNs, infinities, and +0 against -0 in either order.
TEST(SparseScoring, LargestValueIsTheScalarLoopsToTheBit)
{
  std::mt19937 random(9);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  const std::vector<std::vector<double>> fills = {
      {}, {0.0, -0.0}, {-0.0, 0.0}, {-1.0, -0.0, 0.0}, {nan}, {-inf}, {nan, -inf}, {inf, nan, 1.0}, {-2.0, nan, -1.0}};
  for (std::size_t count = 0; count <= 75; ++count) {
    for (const std::vector<double>& fill : fills) {
      for (int trial = 0; trial < 12; ++trial) {
        std::vector<double> values(count);
        for (double& v : values) v = fill.empty() || random() % 4 != 0 ? value(random) : fill[random() % fill.size()];
        // Now and then every value from the fill alone: no number greater than it.
        if (trial % 3 == 0 && !fill.empty()) {
          for (double& v : values) v = fill[random() % fill.size()];
        }
        double expected = -HUGE_VAL;
        for (const double v : values) {
          if (v > expected) expected = v;
        }
        ASSERT_TRUE(sameBits(kernels::largestValue(values.data(), count), expected)) << "count " << count;
        ASSERT_TRUE(sameBits(kernels::largestValueScalar(values.data(), count), expected)) << "count " << count;
      }
    }
  }
}

// ---- how far a new template reaches -------------------------------------------------------------

// The vector count of steps against the walk it replaces, point by point: every start and
// limit to both ends of the points, template m/z values equal to the new one (every point
// nearer), NaNs (no point nearer) and ties (nearer).
TEST(SparseScoring, NearerStepsAreTheWalksSteps)
{
  std::mt19937 random(13);
  const double nan = std::nan("");
  for (int trial = 0; trial < 40; ++trial) {
    const std::size_t count = 1 + static_cast<std::size_t>(trial) * 3;
    std::vector<double> pointMz(count);
    for (std::size_t i = 0; i < count; ++i) pointMz[i] = 100.0 + 0.01 * static_cast<double>(i);
    const double mz = pointMz[random() % count];
    std::vector<double> templateMz(count);
    for (std::size_t i = 0; i < count;) {
      const std::size_t stretch = 1 + random() % 9;
      const unsigned kind = random() % 5;
      const double own = kind == 0 ? mz : kind == 1 ? nan : kind == 2 ? 2.0 * mz - pointMz[i] : pointMz[random() % count];
      for (std::size_t k = 0; k < stretch && i < count; ++k, ++i) templateMz[i] = own;
    }
    for (std::size_t from = 0; from < count; ++from) {
      auto nearer = [&](std::size_t own, std::size_t next) {
        return std::fabs(mz - pointMz[next]) <= std::fabs(templateMz[own] - pointMz[next]);
      };
      std::size_t right = from;
      while (right < count - 1 && nearer(right, right + 1)) ++right;
      std::size_t left = from;
      while (left > 0 && nearer(left, left - 1)) --left;
      const int64_t at = static_cast<int64_t>(from);
      const int64_t up = static_cast<int64_t>(count - 1 - from);
      EXPECT_EQ(kernels::nearerStepsUp(pointMz.data(), templateMz.data(), mz, at, up), int64_t(right - from));
      EXPECT_EQ(kernels::nearerStepsUpScalar(pointMz.data(), templateMz.data(), mz, at, up), int64_t(right - from));
      EXPECT_EQ(kernels::nearerStepsDown(pointMz.data(), templateMz.data(), mz, at, at), int64_t(from - left));
      EXPECT_EQ(kernels::nearerStepsDownScalar(pointMz.data(), templateMz.data(), mz, at, at), int64_t(from - left));
      // A shorter limit stops the count there.
      const int64_t limit = static_cast<int64_t>(random() % (from + 1));
      EXPECT_EQ(kernels::nearerStepsDown(pointMz.data(), templateMz.data(), mz, at, limit),
                std::min<int64_t>(limit, int64_t(from - left)));
    }
  }
}

// ---- the fit, sparse against dense ---------------------------------------------------------------

struct Centroid {
  double mz;
  double intensity;
};

// Isotope centroids of envelopes of charges 1 to 4 (heights over two decades) in first..last,
// plus a centroid on each end, so that the signal reaches the first and the last point.
std::vector<raxoeng::SpectrumPoint> centroids(double first, double last, int envelopes, uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> where(first + 2.0, last - 6.0);
  std::uniform_real_distribution<double> logHeight(std::log(1000.0), std::log(100000.0));
  std::vector<raxoeng::SpectrumPoint> points;
  std::vector<double> terms;
  for (int e = 0; e < envelopes; ++e) {
    const double mz = where(random);
    const int16_t z = static_cast<int16_t>(1 + e % 4);
    const double height = std::exp(logHeight(random));
    raxoeng::isotopeEnvelope(mz * z, terms);
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (terms[k] * height < 200.0) continue;
      points.push_back({mz + static_cast<double>(k) * raxoeng::Signal::kIsotopeSpacing / z, terms[k] * height});
    }
  }
  points.push_back({first, 5000.0});
  points.push_back({last, 3000.0});
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.mz < b.mz; });
  points.erase(std::unique(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.mz == b.mz; }),
               points.end());
  return points;
}

// An even grid of `step` from first to last: Gaussian peaks of the centroids (FWHM 0.06)
// where they reach above 1, zeros elsewhere; `noise` adds stretches of noise without peaks.
std::vector<raxoeng::SpectrumPoint> profileWithGaps(double first, double last, double step, bool noise, uint32_t seed)
{
  const std::vector<raxoeng::SpectrumPoint> peaks = centroids(first, last, 20, seed);
  const std::size_t count = static_cast<std::size_t>(std::floor((last - first) / step + 0.5)) + 1;
  std::vector<raxoeng::SpectrumPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {first + static_cast<double>(i) * step, 0.0};
  const double sigma = 0.06 * 0.42466090014400937;
  for (const raxoeng::SpectrumPoint& p : peaks) {
    const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>((p.mz - first) / step);
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, centre - 12);
         i <= std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(count) - 1, centre + 12); ++i) {
      const double value = p.intensity * std::exp(-0.5 * std::pow((points[i].mz - p.mz) / sigma, 2));
      if (value > 1.0) points[i].intensity += value;
    }
  }
  if (noise) {
    std::mt19937 random(seed + 1);
    std::uniform_real_distribution<double> level(0.0, 30.0);
    for (std::size_t s = 0; s < 6; ++s) {
      const std::size_t start = (s * 2 + 1) * count / 13;
      for (std::size_t i = start; i < std::min(count, start + 400); ++i) points[i].intensity += level(random);
    }
  }
  return points;
}

enum class Kind { Centroided, Profile, ProfileWithNoise };

struct Case {
  const char* name;
  Kind kind;
  bool baseline;       // baseline correction (a running median under the noise)
  bool window;         // a filter window inside the spectrum: the scores keep a range
  bool targets;        // a target fit
};

const Case kCases[] = {
    {"centroided, 100 points per Da", Kind::Centroided, false, false, false},
    {"centroided, filter window", Kind::Centroided, false, true, false},
    {"centroided, targets", Kind::Centroided, false, false, true},
    {"profile with gaps, signal at both ends", Kind::Profile, false, false, false},
    {"profile with gaps, filter window", Kind::Profile, false, true, false},
    {"profile with noise-only stretches", Kind::ProfileWithNoise, false, false, false},
    {"profile with noise-only stretches, baseline", Kind::ProfileWithNoise, true, false, false},
    {"profile with noise-only stretches, targets", Kind::ProfileWithNoise, false, false, true},
};

// The centroids of a case: its points when centroided, its peaks' centres in profile.
std::vector<raxoeng::SpectrumPoint> centroidsOf(const Case& c)
{
  return c.kind == Kind::Centroided ? centroids(110.0, 1100.0, 30, 11) : centroids(110.0, 900.0, 20, 17);
}

SmartPtr<Spectrum> spectrumOf(const Case& c, const ProcOpts& options)
{
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  if (c.kind == Kind::Centroided) {
    record->formatCode = 0;
    *record->points = centroidsOf(c);
  } else {
    record->formatCode = 1;
    record->profileState = 0;
    record->stepValue = 0.01;
    *record->points = profileWithGaps(110.0, 900.0, 0.01, c.kind == Kind::ProfileWithNoise, 17);
  }
  SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, 2, 0), 700.0, raxoeng::kUnknownCharge,
                                           options, raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  return spectrum;
}

ProcOpts optionsOf(const Case& c)
{
  ProcOpts options = peaks_test::suitedMsmsOptions();
  options.setBaselineCorrection(c.baseline);
  if (c.window) options.setFilteringPeakMZRange(300.0, 800.0);
  return options;
}

struct Fit {
  SmartPtr<PeakColln> peaks;
  std::vector<std::vector<double>> scores;
  std::vector<const raxoeng::Peak*> links;
};

Fit fitWith(PeakPicker& picker, bool sparse, const Case& c, const Spectrum& spectrum, const ProcOpts& options,
            std::vector<raxoeng::TargetMzEntry>& targets)
{
  picker.setSparseScoring(sparse);
  raxoeng::CancelFlag cancel;
  Fit fit;
  if (c.targets) {
    fit.peaks = picker.findTargetPeaks(spectrum, options, raxoeng::FeatureFlags(true), 0.05, targets, cancel,
                                       raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    for (const raxoeng::TargetMzEntry& t : targets) fit.links.push_back(t.peak);
  } else {
    fit.peaks = picker.findPeaks(spectrum, options, raxoeng::FeatureFlags(true), 0.0, targets, cancel,
                                 raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  }
  for (int16_t z = picker.minCharge(); z <= picker.maxCharge(); ++z) fit.scores.push_back(picker.scoreVector(z));
  return fit;
}

// The match score reads the model only where its terms reach; modelProducts makes the whole
// model over the range. Both give the same doubles, for charges whose terms overlap (4) and
// whose terms stand apart (1), widths from narrow to wide, and ranges cut at the signal's ends.
TEST(SparseScoring, MatchScoreIsTheWholeModelsScore)
{
  const Case& c = kCases[0];
  const ProcOpts options = optionsOf(c);
  const SmartPtr<Spectrum> spectrum = spectrumOf(c, options);
  PeakPicker picker{raxoeng::RefineParams()};
  std::vector<raxoeng::TargetMzEntry> none;
  picker.prepare(*spectrum, options, 0.0, none, raxoeng::EventSocketPtr());
  ASSERT_GT(picker.numPts(), 1000u);
  std::mt19937 random(21);
  std::uniform_real_distribution<double> where(picker.firstMz() - 1.0, picker.lastMz() + 1.0);
  std::uniform_real_distribution<double> logWidth(std::log(0.002), std::log(0.5));
  std::vector<double> model;
  for (int trial = 0; trial < 3000; ++trial) {
    const int16_t z = static_cast<int16_t>(1 + trial % 4);
    const double mz = where(random);
    const double sigma = std::exp(logWidth(random));
    uint32_t first = 0;
    uint32_t last = 0;
    picker.peakRange(z * mz, z, sigma, first, last, true);
    if (trial % 3 == 1) first += (last - first) / 3;  // a range that cuts the envelope
    double dot = 0.0;
    double norm2 = 0.0;
    picker.modelProducts(z * mz, z, sigma, first, last, dot, norm2, model);
    const double expected = norm2 == 0.0 ? 0.0 : dot / std::sqrt(norm2);
    ASSERT_TRUE(sameBits(picker.matchScore(z * mz, z, sigma, first, last), expected))
        << "trial " << trial << " m/z " << mz << " charge " << z << " sigma " << sigma;
  }
}

TEST(SparseScoring, SameScoresAndPeaksAsEveryPositionCorrelated)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProcOpts options = optionsOf(c);
    const SmartPtr<Spectrum> spectrum = spectrumOf(c, options);
    // Targets: every fourth centroid, and points between them.
    std::vector<raxoeng::TargetMzEntry> denseTargets;
    if (c.targets) {
      const std::vector<raxoeng::SpectrumPoint> points = centroidsOf(c);
      for (std::size_t i = 1; i + 1 < points.size(); i += 4) {
        denseTargets.push_back({points[i].mz, nullptr});
        denseTargets.push_back({0.5 * (points[i].mz + points[i + 1].mz), nullptr});
      }
    }
    std::vector<raxoeng::TargetMzEntry> sparseTargets = denseTargets;

    PeakPicker picker{raxoeng::RefineParams()};
    const Fit dense = fitWith(picker, false, c, *spectrum, options, denseTargets);
    const Fit sparse = fitWith(picker, true, c, *spectrum, options, sparseTargets);

    const std::vector<raxoeng::Peak>& a = dense.peaks->peaks();
    const std::vector<raxoeng::Peak>& b = sparse.peaks->peaks();
    ASSERT_GT(a.size(), 5u);
    peaks_test::expectSamePeaks(*dense.peaks, *sparse.peaks);
    ASSERT_EQ(dense.scores.size(), sparse.scores.size());
    for (std::size_t z = 0; z < dense.scores.size(); ++z) {
      ASSERT_EQ(dense.scores[z].size(), sparse.scores[z].size());
      for (std::size_t j = 0; j < dense.scores[z].size(); ++j) {
        ASSERT_EQ(dense.scores[z][j], sparse.scores[z][j]) << "charge " << z + 1 << " position " << j;
      }
    }
    ASSERT_EQ(dense.links.size(), sparse.links.size());
    for (std::size_t t = 0; t < dense.links.size(); ++t) {
      ASSERT_EQ(dense.links[t] == nullptr, sparse.links[t] == nullptr) << "target " << t;
      if (dense.links[t] != nullptr) {
        EXPECT_EQ(dense.links[t] - a.data(), sparse.links[t] - b.data()) << "target " << t;
      }
    }
  }
}

}  // namespace
