// Spectrum construction, grid detection, uncentroiding, regridding, reparsing, preparation
// and merging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/peak_picker.h"
#include "eng/task_cancelled_exception.h"
#include "cost_growth.h"
#include "limited_child.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "spectrum_fixtures.h"

using namespace spectrum_test;
using raxoeng::ProcOpts;
using raxoeng::Spectrum;

namespace {

SpectrumPoints evenPoints(double start, double step, int count, double intensity = 1.0)
{
  SpectrumPoints points;
  for (int k = 0; k < count; ++k) points.push_back({start + k * step, intensity});
  return points;
}

std::size_t countOf(const std::vector<uint32_t>& ids, uint32_t id)
{
  return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
}

}  // namespace

TEST(SpectrumHelpers, ApproxCompareAndGridWeight)
{
  EXPECT_EQ(raxoeng::approxCompare(1.0, 1.0 + 1e-12, Spectrum::kRelTolerance), 0);
  EXPECT_EQ(raxoeng::approxCompare(1.0, 1.0 + 1e-9, Spectrum::kRelTolerance), -1);
  EXPECT_EQ(raxoeng::approxCompare(1.0 + 1e-9, 1.0, Spectrum::kRelTolerance), 1);
  EXPECT_EQ(raxoeng::approxCompare(1e-300, 0.0, Spectrum::kRelTolerance), 1);
  EXPECT_EQ(raxoeng::approxCompare(0.0, 0.0, Spectrum::kRelTolerance), 0);
  EXPECT_DOUBLE_EQ(raxoeng::gridWeight(10.0, 10.25, 1.0), 0.25);
  EXPECT_EQ(raxoeng::gridWeight(10.0, 10.0 - 1e-10, 1.0), 0.0);
  EXPECT_EQ(raxoeng::gridWeight(10.0, 11.0 + 1e-10, 1.0), 1.0);
  EXPECT_EQ(assertText([] { raxoeng::gridWeight(10.0, 11.1, 1.0); }), L"weight out of range");
}

TEST(SpectrumConstruction, RefusedRecords)
{
  EXPECT_EQ(assertText([] { makeSpectrum(-1, -1, 0, {}); }), L"Spectrum format is unknown");
  EXPECT_EQ(assertText([] { makeSpectrum(2, -1, 0, {{1, 1}}); }), L"Profile state unknown");
  EXPECT_EQ(assertText([] { makeSpectrum(3, -1, 0, {{1, 1}}); }), L"Profile state unknown");
  EXPECT_EQ(assertText([] {
              Spectrum s(PAL::SmartPtr<raxoeng::DsSpectrum>(), ms1(), 0, 32767, ProcOpts(), {});
            }),
            L"specp is NULL");
}

TEST(SpectrumConstruction, LeadingNegativeMzRemovedFromSharedRecord)
{
  PAL::RecordingEventHandler recorder;
  PAL::SmartPtr<raxoeng::DsSpectrum> r = record(0, -1, 0, {{-2, 1}, {-1, 1}, {0, 5}, {3, 6}});
  Spectrum s(r, ms1(), 0, 32767, ProcOpts(), recorder.socket());
  EXPECT_EQ(s.points().size(), 2u);
  EXPECT_EQ(r->points->size(), 2u);  // the plug-in record shares the vector
  EXPECT_EQ(countOf(recorder.logMessageIds(), 0x4C030066), 1u);
  EXPECT_EQ(makeSpectrum(0, -1, 0, {{-2, 1}, {-1, 1}})->points().size(), 0u);
}

TEST(GridDetection, LinearNonLinearDescendingAndRepeats)
{
  struct Case {
    double relativeShift;
    int32_t gridState;
  };
  for (const Case& c : {Case{0.0, 0}, Case{1e-13, 0}, Case{1e-9, 1}}) {
    SpectrumPoints points;
    for (int k = 0; k < 10; ++k) points.push_back({0.5 + k * 0.1, 1.0});
    points[3].mz += 0.1 * c.relativeShift;
    PAL::SmartPtr<Spectrum> s = makeSpectrum(1, -1, 0.0, points);
    EXPECT_EQ(s->gridState(), c.gridState) << c.relativeShift;
    if (c.gridState == 0) {
      EXPECT_NEAR(s->stepping(), 0.1, 1e-12);
    } else {
      EXPECT_EQ(s->stepping(), 0.0);  // unchanged
    }
  }
  EXPECT_EQ(appErrorCode([] { makeSpectrum(1, -1, 0.0, {{1.0, 1}, {1.1, 1}, {1.05, 1}}); }),
            int32_t(0x8004082D));

  PAL::RecordingEventHandler recorder;
  PAL::SmartPtr<Spectrum> s = makeSpectrum(1, -1, 0.0, {{1.0, 1}, {1.0, 1}, {1.1, 1}, {1.1, 1}, {1.2, 1}},
                                           ProcOpts(), ms1(), 0, 32767, recorder.socket());
  EXPECT_EQ(s->gridState(), 0);
  EXPECT_NEAR(s->stepping(), 0.1, 1e-12);
  EXPECT_EQ(countOf(recorder.logMessageIds(), 0xC8020012), 1u);
}

TEST(Uncentroid, OneCentroidGivesGaussianSamples)
{
  // Defaults: half width 0.2, 10 points per Da.
  const double mz = 500.03;
  const double height = 100.0;
  PAL::SmartPtr<Spectrum> s = makeSpectrum(0, -1, 0, {{mz, height}});
  s->prepare({});
  ASSERT_EQ(s->format(), 1);
  EXPECT_EQ(s->gridState(), 0);
  EXPECT_DOUBLE_EQ(s->stepping(), 0.1);
  const SpectrumPoints& p = s->points();
  ASSERT_GT(p.size(), 20u);
  // Grid from (500.03 - 1) truncated to the 0.1 grid, up to 501.03.
  EXPECT_NEAR(p.front().mz, 499.0, 1e-9);
  int nonZero = 0;
  for (const SpectrumPoint& q : p) {
    const double offset = (mz - q.mz) / 0.2;
    if (q.intensity != 0.0) {
      ++nonZero;
      EXPECT_NEAR(q.intensity, height * std::exp(-0.5 * offset * offset), 1e-9) << q.mz;
    }
  }
  // Grid points M = 10 below to M - 1 above the nearest grid point (500.0).
  EXPECT_EQ(nonZero, 20);
  EXPECT_EQ(p.back().intensity, 0.0);
  const auto peak = std::max_element(p.begin(), p.end(),
                                     [](const SpectrumPoint& a, const SpectrumPoint& b) { return a.intensity < b.intensity; });
  EXPECT_NEAR(peak->mz, 500.0, 1e-9);
  EXPECT_TRUE(s->isPrepared());
  EXPECT_EQ(assertText([&] { s->uncentroid({}); }), L"Attempt to uncentroid profile data.");
}

TEST(Uncentroid, AGridOfManyBlocksHoldsTheSamplesOfAZeroedGridWrittenPointByPoint)
{
  // Defaults: half width 0.2 (a reach of 1 Da), 10 points per Da. Over 1 000 Da the grid runs
  // through several blocks of its construction, and ends inside one.
  const SpectrumPoints centroids{{100.07, 40.0}, {612.345, 7.0}, {612.41, 3.5}, {1150.5, 300.0}};
  PAL::SmartPtr<Spectrum> s = makeSpectrum(0, -1, 0, centroids);
  s->prepare({});

  // The grid as it was built before: every point zeroed, written, then each centroid's samples added.
  const double halfWidth = 0.2;
  const uint32_t perDa = 10;
  const double step = 1.0 / perDa;
  const double margin = 5.0 * halfWidth;
  const int64_t first = static_cast<int64_t>(std::trunc(std::max(centroids.front().mz - margin, 0.0) * perDa));
  const int64_t last = static_cast<int64_t>(std::trunc((centroids.back().mz + margin) / step)) - first;
  const int64_t reach = static_cast<int64_t>(std::trunc(margin * perDa));
  SpectrumPoints expected(static_cast<std::size_t>(last + 1));
  for (int64_t k = 0; k <= last; ++k) expected[k] = SpectrumPoint{static_cast<double>(first) * step + k * step, 0.0};
  for (const SpectrumPoint& c : centroids) {
    const int64_t centre = static_cast<int64_t>(std::trunc(c.mz * perDa + 0.5)) - first;
    for (int64_t k = std::max<int64_t>(centre - reach, 0); k < std::min<int64_t>(centre + reach, last); ++k) {
      const double z = (c.mz - static_cast<double>(k + first) * step) / halfWidth;
      expected[k].intensity += c.intensity * std::exp(-0.5 * z * z);
    }
  }

  const SpectrumPoints& p = s->points();
  ASSERT_GT(expected.size(), 10000u);
  ASSERT_EQ(p.size(), expected.size());
  std::size_t differing = 0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const bool same = p[k].mz == expected[k].mz && p[k].intensity == expected[k].intensity &&
                      std::signbit(p[k].intensity) == std::signbit(expected[k].intensity);
    if (!same && differing++ < 5) ADD_FAILURE() << "point " << k << " at " << p[k].mz;
  }
  EXPECT_EQ(differing, 0u);
}

TEST(Regrid, OnePointSplitsIntoTwo)
{
  PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0, {{500.03, 10.0}});
  s->regrid({}, 0.1, true);
  const SpectrumPoints& p = s->points();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[0].mz, 500.0, 1e-9);
  EXPECT_NEAR(p[1].mz, 500.1, 1e-9);
  EXPECT_NEAR(p[0].intensity + p[1].intensity, 10.0, 1e-12);
  EXPECT_NEAR(p[1].intensity, 3.0, 1e-6);
  EXPECT_EQ(s->format(), 1);
  EXPECT_EQ(s->gridState(), 0);
}

TEST(Regrid, ConstantProfileStaysConstant)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> gap(0.005, 0.04);
  SpectrumPoints points;
  for (double mz = 100.0; mz < 110.0; mz += gap(rng)) points.push_back({mz, 5.0});
  PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0, points);
  s->prepare({});  // regrid with the default 10 points per Da
  ASSERT_GT(s->points().size(), 90u);
  for (const SpectrumPoint& q : s->points()) EXPECT_NEAR(q.intensity, 5.0, 1e-9) << q.mz;
  for (std::size_t k = 1; k < s->points().size(); ++k) {
    EXPECT_NEAR(s->points()[k].mz - s->points()[k - 1].mz, 0.1, 1e-9);
  }
}

TEST(Regrid, LinearRampKeepsItsValuesAndAlignedGridIsKept)
{
  // A ramp sampled finely: the cell means equal the ramp at the cell centres.
  SpectrumPoints points;
  for (int k = 0; k <= 1000; ++k) points.push_back({200.0 + k * 0.01, 3.0 * k * 0.01});
  PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0, points);
  s->regrid({}, 0.5, true);
  const SpectrumPoints& out = s->points();
  ASSERT_EQ(out.size(), 21u);
  // Inner cells lie inside the data; the edge cells average only their half inside it.
  for (std::size_t k = 1; k + 1 < out.size(); ++k) EXPECT_NEAR(out[k].intensity, 3.0 * (out[k].mz - 200.0), 1e-9);
  EXPECT_NEAR(out.front().intensity, 0.375, 1e-9);
  EXPECT_NEAR(out.back().intensity, 29.625, 1e-9);

  // Already on the requested grid: unchanged (same vector).
  PAL::SmartPtr<Spectrum> aligned = makeSpectrum(1, 0, 0.5, evenPoints(100.0, 0.5, 5));
  PAL::SmartPtr<SpectrumPoints> before = aligned->pointVector();
  aligned->regrid({}, 0.5, false);
  EXPECT_EQ(aligned->pointVector().get(), before.get());
  EXPECT_EQ(assertText([] { makeSpectrum(0, -1, 0, {{1, 1}})->regrid({}, 0.1, true); }),
            L"Attempt to regrid non-profile data");
}

TEST(Reparse, ConservesIntensityAndLimitsPointsPerCell)
{
  SpectrumPoints points{{100.0, 1}, {100.1, 2}, {100.25, 4}, {100.33, 8}, {100.4, 16}};
  PAL::SmartPtr<Spectrum> s = makeSpectrum(1, 1, 0.1, points);
  s->prepare({});
  EXPECT_EQ(s->gridState(), 0);
  EXPECT_NEAR(intensitySum(s->points()), 31.0, 1e-12);
  for (std::size_t k = 1; k < s->points().size(); ++k) {
    EXPECT_NEAR(s->points()[k].mz - s->points()[k - 1].mz, 0.1, 1e-9);
  }

  PAL::SmartPtr<Spectrum> crowded =
      makeSpectrum(1, 1, 0.1, {{100.0, 1}, {100.1, 1}, {100.22, 1}, {100.25, 1}, {100.28, 1}, {100.3, 1}});
  EXPECT_EQ(assertText([&] { crowded->reparse({}); }), L"Reparse limit exceeded");
  EXPECT_EQ(assertText([] { makeSpectrum(1, 1, 1e-6, {{1, 1}})->reparse({}); }), L"Stepping too small");
}

TEST(Prepare, RunsOnceAndKeepsLinearProfiles)
{
  PAL::SmartPtr<Spectrum> s = makeSpectrum(2, 0, 0, evenPoints(100.0, 0.013, 50));
  PAL::SmartPtr<SpectrumPoints> before = s->pointVector();
  s->prepare({});
  EXPECT_EQ(s->format(), 2);
  EXPECT_EQ(s->pointVector().get(), before.get());
  PAL::SmartPtr<Spectrum> c = makeSpectrum(0, -1, 0, {{500.0, 1}});
  c->prepare({});
  PAL::SmartPtr<SpectrumPoints> prepared = c->pointVector();
  c->prepare({});
  EXPECT_EQ(c->pointVector().get(), prepared.get());
  EXPECT_EQ(assertText([] { makeSpectrum(7, 0, 0, {{1, 1}})->prepare({}); }), L"Unknown spectrum format");
}

TEST(GridOffset, MedianDistanceToGrid)
{
  PAL::SmartPtr<Spectrum> s = makeSpectrum(1, 0, 0.25, evenPoints(100.05, 0.25, 30));
  EXPECT_NEAR(s->gridOffset(), 0.05, 1e-9);
  EXPECT_EQ(assertText([] { makeSpectrum(0, -1, 0, {{1, 1}})->gridOffset(); }), L"Expected linear profile data");
}

TEST(Merge, CentroidsSumAtCommonMz)
{
  PAL::SmartPtr<Spectrum> a = makeSpectrum(0, -1, 0, {{100.0, 1}, {200.0, 2}}, ProcOpts(), ms1(), 500.0, 2);
  PAL::SmartPtr<Spectrum> b = makeSpectrum(0, -1, 0, {{100.000005, 3}, {150.0, 4}}, ProcOpts(), ms1(), 501.0, 3);
  a->merge(b, {});
  const SpectrumPoints& p = a->points();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].mz, 100.0);
  EXPECT_EQ(p[0].intensity, 4.0);
  EXPECT_EQ(p[1].mz, 150.0);
  EXPECT_EQ(p[2].mz, 200.0);
  EXPECT_EQ(a->format(), 0);
  EXPECT_FALSE(a->isPrepared());
  EXPECT_EQ(a->precursorMz(), 500.5);
  EXPECT_EQ(a->precursorCharge(), 32767);
}

TEST(Merge, DifferentScanTypesFail)
{
  PAL::SmartPtr<Spectrum> a = makeSpectrum(0, -1, 0, {{100.0, 1}});
  PAL::SmartPtr<Spectrum> b = makeSpectrum(0, -1, 0, {{100.0, 1}}, ProcOpts(), ms2(), 400.0, 2);
  EXPECT_EQ(appErrorCode([&] { a->merge(b, {}); }), int32_t(0x8004084C));
  EXPECT_EQ(a->points().size(), 1u);
}

TEST(Merge, CentroidIntoProfileAndProfilesOfDifferentSteppings)
{
  // A centroided spectrum merged with a linear profile is uncentroided first.
  PAL::SmartPtr<Spectrum> profile = makeSpectrum(1, 0, 0.1, evenPoints(495.0, 0.1, 101, 1.0));
  PAL::SmartPtr<Spectrum> centroid = makeSpectrum(0, -1, 0, {{500.0, 10.0}});
  profile->merge(centroid, {});
  EXPECT_EQ(profile->format(), 1);
  double atPeak = 0.0;
  for (const SpectrumPoint& q : profile->points()) {
    if (std::fabs(q.mz - 500.0) < 1e-6) atPeak = q.intensity;
  }
  EXPECT_NEAR(atPeak, 11.0, 1e-9);

  // Steppings 0.1 and 0.05: the coarser follows the finer.
  PAL::SmartPtr<Spectrum> coarse = makeSpectrum(1, 0, 0.1, evenPoints(300.0, 0.1, 50, 2.0));
  PAL::SmartPtr<Spectrum> fine = makeSpectrum(1, 0, 0.05, evenPoints(300.0, 0.05, 100, 1.0));
  coarse->merge(fine, {});
  EXPECT_NEAR(coarse->stepping(), 0.05, 1e-12);
  for (std::size_t k = 1; k < coarse->points().size(); ++k) {
    EXPECT_NEAR(coarse->points()[k].mz - coarse->points()[k - 1].mz, 0.05, 1e-9);
  }
  EXPECT_NEAR(coarse->points()[10].intensity, 3.0, 1e-9);
}

TEST(Merge, EmptySpectrumTakesTheOther)
{
  PAL::SmartPtr<Spectrum> empty = makeSpectrum(0, -1, 0, {}, ProcOpts(), ms1(), 400.0, 2);
  empty->prepare({});
  PAL::SmartPtr<Spectrum> other = makeSpectrum(0, -1, 0, {{100.0, 1}}, ProcOpts(), ms1(), 402.0, 2);
  empty->merge(other, {});
  EXPECT_EQ(empty->points().size(), 1u);
  EXPECT_EQ(empty->format(), 0);
  EXPECT_FALSE(empty->isPrepared());
  EXPECT_EQ(empty->precursorMz(), 401.0);
  EXPECT_EQ(empty->precursorCharge(), 2);
}

TEST(MergePoints, LinearGridsThatDoNotInterleaveAreRefused)
{
  // Two linear grids offset by half a step cannot be merged point by point.
  PAL::SmartPtr<Spectrum> a = makeSpectrum(1, 0, 0.1, evenPoints(100.0, 0.1, 10));
  PAL::SmartPtr<Spectrum> b = makeSpectrum(1, 0, 0.1, evenPoints(100.05, 0.1, 10));
  PAL::SmartPtr<SpectrumPoints> before = a->pointVector();
  EXPECT_FALSE(a->mergePoints(b, {}));
  EXPECT_EQ(a->pointVector().get(), before.get());
  // merge falls back to regridding both and succeeds.
  a->merge(b, {});
  const SpectrumPoints& merged = a->points();
  for (std::size_t k = 1; k < merged.size(); ++k) EXPECT_NEAR(merged[k].mz - merged[k - 1].mz, 0.1, 1e-9);
  EXPECT_NEAR(merged[merged.size() / 2].intensity, 2.0, 1e-9);
}

// ---- merging many spectra -----------------------------------------------------------------

namespace {

// Every log event as its id and argument texts.
std::vector<std::wstring> logTexts(const PAL::RecordingEventHandler& recorder)
{
  std::vector<std::wstring> texts;
  for (const auto& event : recorder.events()) {
    const auto* log = dynamic_cast<const PAL::LogEvent*>(event.get());
    if (log == nullptr) continue;
    std::wstring text = std::to_wstring(log->message().id());
    for (const std::wstring& argument : log->message().arguments()) text += L"|" + argument;
    texts.push_back(text);
  }
  return texts;
}

struct MergeSeries {
  std::vector<SpectrumPoints> points;
  std::vector<int32_t> gridStates;
  std::vector<raxoeng::ScanType> types;
};

// The spectra of a series, made afresh (a merge may rebuild the spectra merged into the sum).
std::vector<PAL::SmartPtr<Spectrum>> makeSeries(const MergeSeries& series, const raxoeng::EventSocketPtr& log)
{
  std::vector<PAL::SmartPtr<Spectrum>> spectra;
  for (std::size_t i = 0; i < series.points.size(); ++i) {
    const int32_t grid = series.gridStates.empty() ? -1 : series.gridStates[i];
    const raxoeng::ScanType type = series.types.empty() ? ms1() : series.types[i];
    spectra.push_back(makeSpectrum(0, grid, 0.0, series.points[i], ProcOpts(), type, 500.0 + 0.25 * i,
                                   static_cast<int16_t>(2 + i % 2), log));
  }
  return spectra;
}

// Centroids clustered so that merges join points within 1e-5 of each other, chain such joins
// from spectrum to spectrum and just miss them: values a few 1e-6 apart around a few centres.
SpectrumPoints clusteredCentroids(std::mt19937& rng, std::size_t count)
{
  std::uniform_int_distribution<int> centre(0, 199);
  std::uniform_int_distribution<int> offset(-4, 4);
  std::uniform_real_distribution<double> intensity(1.0, 1000.0);
  std::vector<double> mz;
  for (std::size_t i = 0; i < count; ++i) mz.push_back(300.0 + 0.37 * centre(rng) + 4.1e-6 * offset(rng));
  std::sort(mz.begin(), mz.end());
  SpectrumPoints points;
  for (double value : mz) points.push_back({value, intensity(rng)});
  return points;
}

}  // namespace

TEST(Merge, ManySpectraGiveWhatMergesOneAfterAnotherGive)
{
  std::mt19937 rng(17);
  std::vector<std::pair<const char*, MergeSeries>> cases;
  MergeSeries clustered;
  for (int i = 0; i < 40; ++i) clustered.points.push_back(i % 9 == 4 ? SpectrumPoints() : clusteredCentroids(rng, 150));
  cases.emplace_back("clustered, some empty", clustered);
  MergeSeries firstEmpty = clustered;
  firstEmpty.points.front().clear();
  firstEmpty.points[1].clear();
  cases.emplace_back("first two empty", firstEmpty);
  MergeSeries close;
  close.points = {{{100.0, 1.0}}, {{99.999992, 2.0}, {99.999999, 3.0}, {100.000004, 4.0}}, {{99.999995, 5.0}, {100.0, 6.0}}};
  cases.emplace_back("points closer than 1e-5 within one spectrum", close);
  MergeSeries unsorted = clustered;
  std::swap(unsorted.points[3][0], unsorted.points[3][5]);
  cases.emplace_back("one spectrum out of order", unsorted);
  MergeSeries mixedGrid;
  mixedGrid.points = {clusteredCentroids(rng, 50), clusteredCentroids(rng, 50), clusteredCentroids(rng, 50)};
  mixedGrid.gridStates = {0, 1, 0};
  cases.emplace_back("grid states differ", mixedGrid);
  MergeSeries types;
  types.points = {clusteredCentroids(rng, 20), clusteredCentroids(rng, 20), clusteredCentroids(rng, 20)};
  types.types = {ms1(), ms1(), ms2()};
  cases.emplace_back("a scan type that does not match", types);

  for (const auto& c : cases) {
    PAL::RecordingEventHandler oneByOne;
    std::vector<PAL::SmartPtr<Spectrum>> expected = makeSeries(c.second, oneByOne.socket());
    int32_t expectedError = 0;
    try {
      for (std::size_t i = 1; i < expected.size(); ++i) expected.front()->merge(expected[i], oneByOne.socket());
    } catch (const PAL::AppError& e) {
      expectedError = e.hresult();
    }
    PAL::RecordingEventHandler together;
    std::vector<PAL::SmartPtr<Spectrum>> actual = makeSeries(c.second, together.socket());
    int32_t actualError = 0;
    try {
      actual.front()->mergeAll(std::vector<PAL::SmartPtr<Spectrum>>(actual.begin() + 1, actual.end()), nullptr,
                               together.socket());
    } catch (const PAL::AppError& e) {
      actualError = e.hresult();
    }
    EXPECT_EQ(actualError, expectedError) << c.first;
    if (expectedError != 0) continue;
    const Spectrum& a = *actual.front();
    const Spectrum& e = *expected.front();
    ASSERT_EQ(a.points().size(), e.points().size()) << c.first;
    for (std::size_t i = 0; i < e.points().size(); ++i) {
      ASSERT_EQ(a.points()[i].mz, e.points()[i].mz) << c.first << " point " << i;
      ASSERT_EQ(a.points()[i].intensity, e.points()[i].intensity) << c.first << " point " << i;
    }
    EXPECT_EQ(a.format(), e.format()) << c.first;
    EXPECT_EQ(a.gridState(), e.gridState()) << c.first;
    EXPECT_EQ(a.stepping(), e.stepping()) << c.first;
    EXPECT_EQ(a.isPrepared(), e.isPrepared()) << c.first;
    EXPECT_EQ(a.precursorMz(), e.precursorMz()) << c.first;
    EXPECT_EQ(a.precursorCharge(), e.precursorCharge()) << c.first;
    EXPECT_EQ(logTexts(together), logTexts(oneByOne)) << c.first;
  }
}

TEST(Merge, ManySpectraReadTheCancelFlag)
{
  std::mt19937 rng(3);
  MergeSeries series;
  for (int i = 0; i < 4; ++i) series.points.push_back(clusteredCentroids(rng, 10));
  std::vector<PAL::SmartPtr<Spectrum>> spectra = makeSeries(series, {});
  raxoeng::CancelFlag cancel;
  cancel.set();
  EXPECT_THROW(spectra.front()->mergeAll({spectra[1], spectra[2]}, &cancel, {}), raxoeng::TaskCancelledException);
  EXPECT_THROW(spectra.front()->prepare({}, &cancel), raxoeng::TaskCancelledException);
  EXPECT_FALSE(spectra.front()->isPrepared());
}

namespace {

// Points every `step` from `first`, `count` of them, with intensities that vary by point.
SpectrumPoints windowPoints(double first, double step, std::size_t count, uint32_t seed)
{
  SpectrumPoints points(count);
  for (std::size_t k = 0; k < count; ++k) {
    points[k] = {first + step * static_cast<double>(k), 10.0 + static_cast<double>((k * 37 + seed * 11) % 500)};
  }
  return points;
}

// The spectra of one sum, each new (its points as delivered).
using SpectrumMaker = std::function<PAL::SmartPtr<raxoeng::Spectrum>(std::size_t)>;

}  // namespace

TEST(MergePoints, ASumMergedInTurnEqualsOneWhoseEveryStepStartsAfresh)
{
  // A running sum merges each next spectrum; the same sum where every step starts from a new
  // spectrum holding the sum's points as delivered (nothing known of them) walks every point
  // each time. Both give the same points (values and order), format, grid state and stepping:
  // adjacent windows regridded (some sharing their edge point), overlapping profile windows,
  // linear grids that interleave or not, and centroids with neighbours within the joining
  // distance.
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(ms1(), 1000);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> offset(0.0, 3.0);
  std::uniform_real_distribution<double> mz(300.0, 310.0);
  std::vector<double> starts(40);
  for (double& start : starts) start = 400.0 + offset(rng);
  std::vector<SpectrumPoints> centroids(40);
  for (SpectrumPoints& points : centroids) {
    std::vector<double> values(60);
    for (double& value : values) value = mz(rng);
    values.push_back(values[0] + 4e-6);
    std::sort(values.begin(), values.end());
    for (double value : values) points.push_back({value, 5.0 + value - 300.0});
  }
  const std::vector<std::pair<const char*, SpectrumMaker>> cases = {
      {"adjacent windows", [&](std::size_t k) {
         return makeSpectrum(3, 1, 0.0, windowPoints(400.0 + static_cast<double>(k), 0.005, k % 3 == 0 ? 201 : 200,
                                                      static_cast<uint32_t>(k)), options);
       }},
      {"overlapping windows", [&](std::size_t k) {
         return makeSpectrum(3, 1, 0.0, windowPoints(starts[k], 0.005, 400, static_cast<uint32_t>(k)), options);
       }},
      {"linear grids", [](std::size_t k) {
         return makeSpectrum(1, 0, 0.1, windowPoints(100.0 + 0.1 * static_cast<double>(k % 7) + (k % 5 == 0 ? 0.05 : 0.0),
                                                     0.1, 30, static_cast<uint32_t>(k)));
       }},
      {"centroids", [&](std::size_t k) { return makeSpectrum(0, -1, 0.0, centroids[k]); }},
  };
  for (const auto& c : cases) {
    PAL::SmartPtr<raxoeng::Spectrum> inTurn = c.second(0);
    PAL::SmartPtr<raxoeng::Spectrum> afresh = c.second(0);
    for (std::size_t k = 1; k < 40; ++k) {
      inTurn->merge(c.second(k), {});
      afresh->merge(c.second(k), {});
      afresh = makeSpectrum(afresh->format(), afresh->gridState(), afresh->stepping(), afresh->points(), options);
    }
    inTurn->prepare({});
    afresh->prepare({});
    ASSERT_EQ(inTurn->points().size(), afresh->points().size()) << c.first;
    for (std::size_t i = 0; i < inTurn->points().size(); ++i) {
      ASSERT_EQ(inTurn->points()[i].mz, afresh->points()[i].mz) << c.first << " " << i;
      ASSERT_EQ(inTurn->points()[i].intensity, afresh->points()[i].intensity) << c.first << " " << i;
    }
    EXPECT_EQ(inTurn->format(), afresh->format()) << c.first;
    EXPECT_EQ(inTurn->gridState(), afresh->gridState()) << c.first;
    EXPECT_EQ(inTurn->stepping(), afresh->stepping()) << c.first;
  }
}

TEST(MergePoints, SummingAdjacentWindowsGrowsWithThePointsSummed)
{
  // 1,600 windows of 1 Da side by side, data every 0.005 Da, regridded to 1,000 points per Da:
  // 1.6 million points summed. Merged in turn, each merge copied the whole sum so far (minutes);
  // now each costs its own window, so four times the windows cost about four times as much.
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(ms1(), 1000);
  const double growth = costGrowth(400, 1600, [&](std::size_t windows) {
    PAL::SmartPtr<raxoeng::Spectrum> sum = makeSpectrum(3, 1, 0.0, windowPoints(400.0, 0.005, 200, 0), options);
    for (std::size_t k = 1; k < windows; ++k) {
      sum->merge(makeSpectrum(3, 1, 0.0, windowPoints(400.0 + static_cast<double>(k), 0.005, 200,
                                                      static_cast<uint32_t>(k)), options), {});
    }
    sum->prepare({});
    EXPECT_GE(sum->points().size(), (windows - 1) * 1000);
  }, 2);
  EXPECT_LT(growth, linearGrowthBound(400, 1600));
}

// A window of 2 Da from `first`: 40 stretches of two points 0.005 apart every 0.05 Da, each on a
// level floor of its own (measured ranges, not a profile stored without its floor): regridded at
// 100 points per Da with an expected width of 0.002, 39 gaps recorded as not measured.
SpectrumPoints windowWithGaps(double first, uint32_t seed)
{
  SpectrumPoints points;
  for (uint32_t k = 0; k < 40; ++k) {
    const double level = 100.0 + static_cast<double>((k * 37 + seed * 11) % 500);
    const double at = first + 0.05 * static_cast<double>(k);
    points.push_back({at, level});
    points.push_back({at + 0.005, level});
  }
  return points;
}

TEST(MergePoints, SummingWindowsThatHoldGapsGrowsWithThePointsSummed)
{
  // 1,600 and 6,400 windows side by side, each holding 39 recorded gaps: each merge walked and
  // copied the whole record summed so far (4 times the windows cost about 16 times); now each
  // costs its own window's stretches. The record keeps every window's gaps.
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(ms1(), 100);
  options.setPeakWidthRange(0.001, 0.002, 0.01);
  std::size_t recorded = 0;
  const double growth = costGrowth(1600, 6400, [&](std::size_t windows) {
    PAL::SmartPtr<Spectrum> sum = makeSpectrum(3, 1, 0.0, windowWithGaps(400.0, 0), options);
    for (std::size_t k = 1; k < windows; ++k) {
      sum->merge(makeSpectrum(3, 1, 0.0, windowWithGaps(400.0 + 2.0 * static_cast<double>(k), static_cast<uint32_t>(k)),
                              options), {});
    }
    recorded = sum->unmeasured().size();
  });
  EXPECT_EQ(recorded, 1600u * 39u);
  EXPECT_LT(growth, linearGrowthBound(1600, 6400));
}

TEST(Regrid, NoLineIsDrawnAcrossAGap)
{
  // Two stretches of a floor of 100 (every 0.01 from m/z 500 to 502 and from 560 to 562): the
  // regrid (10 points per Da, expected peak width 0.1) holds no signal more than one step
  // inside the gap between them, and the stretches keep their floor.
  SpectrumPoints points = evenPoints(500.0, 0.01, 201, 100.0);
  const SpectrumPoints far = evenPoints(560.0, 0.01, 201, 100.0);
  points.insert(points.end(), far.begin(), far.end());
  for (const int32_t gridState : {1, 0}) {
    PAL::SmartPtr<Spectrum> s = makeSpectrum(3, gridState, 0.0, points);
    s->regrid({}, 0.1, true);
    ASSERT_NEAR(static_cast<double>(s->points().size()), 621.0, 1.0) << gridState;
    for (const SpectrumPoint& q : s->points()) {
      if (q.mz > 502.15 && q.mz < 559.85) {
        EXPECT_EQ(q.intensity, 0.0) << q.mz;
      } else if ((q.mz > 500.05 && q.mz < 501.95) || (q.mz > 560.05 && q.mz < 561.95)) {
        EXPECT_NEAR(q.intensity, 100.0, 1e-9) << q.mz;
      }
    }
  }
}

TEST(Regrid, AFarGapIsNotBuiltAndPointsOfOneMzAreAveraged)
{
  // A stretch at m/z 800 and one point at 1e6: a grid over the gap would take ten million
  // points; the grid is split there instead (grid state 1), two pieces of the points' size, in
  // a child limited to 256 MiB of address space. Runs of equal m/z (a 32-bit reader) are merged
  // into one point with their mean intensity before anything is interpolated: finite values, and
  // the profile's level, not that times the samples sharing an m/z.
  SpectrumPoints points = evenPoints(800.0, 0.01, 201, 100.0);
  points.push_back({1e6, 50.0});
  const int result = runWithMemoryLimit(256u << 20, [&] {
    PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, points);
    s->prepare({});
    const SpectrumPoints& p = s->points();
    const bool split = s->gridState() == 1 && p.size() < 64 && p.back().mz > 999999.0 && p.front().mz < 800.1;
    return split ? 0 : 1;
  });
  EXPECT_EQ(result, 0);

  SpectrumPoints repeats;
  for (int i = 0; i < 300; ++i) {
    const double mz = static_cast<double>(static_cast<float>(800.0 + 2.5e-5 * i));
    repeats.push_back({mz, 10.0 + (i % 7)});
  }
  PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, repeats);
  s->regrid({}, 1e-3, true);
  ASSERT_GT(s->points().size(), 5u);
  double sum = 0.0;
  for (const SpectrumPoint& q : s->points()) {
    ASSERT_TRUE(std::isfinite(q.intensity)) << q.mz;
    sum += q.intensity;
  }
  // Each m/z holds two or three points of 10 to 16: their mean lies between, as the profile does.
  EXPECT_GT(sum / static_cast<double>(s->points().size()), 11.0);
  EXPECT_LT(sum / static_cast<double>(s->points().size()), 15.0);
}

namespace {

// A floor of 100 every 0.01 Da over [first, first + 2]: points measured, none of them 0.
SpectrumPoints floorWindow(double first) { return evenPoints(first, 0.01, 201, 100.0); }

// Two such windows, at m/z 500 and 560: a gap of 58 Da between measured points that are not 0.
SpectrumPoints twoFloorWindows()
{
  SpectrumPoints points = floorWindow(500.0);
  const SpectrumPoints far = floorWindow(560.0);
  points.insert(points.end(), far.begin(), far.end());
  return points;
}

PAL::SmartPtr<Spectrum> regriddedWindows(const SpectrumPoints& points)
{
  PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, points);
  s->regrid({}, 0.1, true);
  return s;
}

// The two windows and one point at m/z 1e5, prepared: a grid split at the far gap (grid state 1).
PAL::SmartPtr<Spectrum> splitBesideAFarPoint()
{
  SpectrumPoints points = twoFloorWindows();
  points.push_back({1e5, 50.0});
  PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, points);
  s->prepare({});
  return s;
}

}  // namespace

TEST(GapRecord, TravelsThroughEveryOperation)
{
  // The record of where nothing was measured, through each operation on spectra: a regrid sets
  // it over a gap whose edges are not 0 (here 502-560), and regridding again, reparsing, pieces,
  // copies and sums keep it; a sum keeps only what neither spectrum measured, and a centroid
  // spectrum, uncentroided into a sum, measured its own range.
  struct Case {
    const char* name;
    std::function<PAL::SmartPtr<Spectrum>()> make;
    std::vector<std::pair<double, double>> unmeasured;  // each inside one stretch of the record
    std::vector<double> measured;                       // m/z outside every stretch
  };
  const ProcOpts options;
  const raxoeng::CancelFlag cancel;
  const std::vector<Case> cases = {
      {"regrid", [] { return regriddedWindows(twoFloorWindows()); }, {{503.0, 559.0}}, {501.0, 561.0, 502.0}},
      {"regrid again",
       [] {
         PAL::SmartPtr<Spectrum> s = regriddedWindows(twoFloorWindows());
         s->regrid({}, 0.05, true);
         return s;
       },
       {{503.0, 559.0}},
       {501.0, 561.0}},
      {"reparse of a format-1 profile with a gap",
       [] {
         PAL::SmartPtr<Spectrum> s = makeSpectrum(1, 1, 0.01, twoFloorWindows());
         s->prepare({});
         return s;
       },
       {{503.0, 559.0}},
       {501.0, 561.0}},
      {"sum of like scans",
       [] {
         PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, twoFloorWindows());
         s->merge(makeSpectrum(3, 1, 0.0, twoFloorWindows()), {});
         s->prepare({});
         return s;
       },
       {{503.0, 559.0}},
       {501.0, 561.0}},
      {"sum of three like scans (mergeAll)",
       [] {
         PAL::SmartPtr<Spectrum> s = regriddedWindows(twoFloorWindows());
         s->mergeAll({regriddedWindows(twoFloorWindows()), regriddedWindows(twoFloorWindows())}, nullptr, {});
         return s;
       },
       {{503.0, 559.0}},
       {501.0, 561.0}},
      {"sum with a scan that measured part of the gap",
       [] {
         PAL::SmartPtr<Spectrum> s = regriddedWindows(twoFloorWindows());
         s->merge(regriddedWindows(evenPoints(520.0, 0.01, 1001, 100.0)), {});
         return s;
       },
       {{503.0, 519.8}, {530.2, 559.0}},
       {501.0, 520.5, 525.0, 529.5, 561.0}},
      {"sum of spectra apart, reparsed",
       [] {
         PAL::SmartPtr<Spectrum> s = regriddedWindows(twoFloorWindows());
         s->merge(regriddedWindows(floorWindow(700.0)), {});
         s->prepare({});
         return s;
       },
       {{503.0, 559.0}, {563.0, 699.0}},
       {501.0, 561.0, 701.0}},
      {"sum with centroids, uncentroided",
       [] {
         PAL::SmartPtr<Spectrum> s = regriddedWindows(twoFloorWindows());
         s->merge(makeSpectrum(0, -1, 0.0, {{530.0, 1000.0}, {531.0, 500.0}}), {});
         return s;
       },
       {{503.0, 528.0}, {533.0, 559.0}},
       {501.0, 530.0, 531.0, 561.0}},
      {"grid built in pieces beside a far point", splitBesideAFarPoint, {{503.0, 559.0}}, {501.0, 561.0, 1e5}},
      {"a piece of a split grid",
       [] {
         PAL::SmartPtr<Spectrum> s = splitBesideAFarPoint();
         const SpectrumPoints& p = s->points();
         const std::size_t end = static_cast<std::size_t>(
             std::find_if(p.begin(), p.end(), [](const SpectrumPoint& q) { return q.mz > 1000.0; }) - p.begin());
         return s->part(0, end, 0, s->stepping(), {});
       },
       {{503.0, 559.0}},
       {501.0, 561.0}},
      {"fit-grid copy of a regridded spectrum",
       [&] { return raxoeng::PeakPicker::fitGridCopy(*regriddedWindows(twoFloorWindows()), options, cancel, {}); },
       {{503.0, 559.0}},
       {501.0, 561.0}},
      {"copy to regrid",
       [&] {
         PAL::SmartPtr<Spectrum> s = regriddedWindows(twoFloorWindows());
         s->prepare({});
         return raxoeng::PeakPicker::regriddedCopy(*s, cancel, {});
       },
       {{503.0, 559.0}},
       {501.0, 561.0}},
  };
  for (const Case& c : cases) {
    const PAL::SmartPtr<Spectrum> s = c.make();
    const std::vector<std::pair<double, double>>& record = s->unmeasured();
    for (const auto& stretch : c.unmeasured) {
      EXPECT_TRUE(std::any_of(record.begin(), record.end(),
                              [&](const std::pair<double, double>& r) {
                                return r.first <= stretch.first && stretch.second <= r.second;
                              }))
          << c.name << ": " << stretch.first << "-" << stretch.second << " not recorded";
    }
    for (const double mz : c.measured) {
      EXPECT_FALSE(std::any_of(record.begin(), record.end(),
                               [&](const std::pair<double, double>& r) { return r.first <= mz && mz <= r.second; }))
          << c.name << ": " << mz << " recorded as not measured";
    }
    for (std::size_t i = 1; i < record.size(); ++i) {
      EXPECT_LT(record[i - 1].second, record[i].first) << c.name << ": stretches out of order or overlapping";
    }
  }
}

TEST(GapRecord, PointsAsDeliveredAndZeroFlankedGapsHaveNone)
{
  // Points as a plug-in delivers them, centroids, and a gap whose edges fall to 0 (the 0 between
  // is what the points show) leave the record empty.
  SpectrumPoints flanked = twoFloorWindows();
  flanked[200].intensity = 0.0;
  flanked[201].intensity = 0.0;
  EXPECT_TRUE(makeSpectrum(3, 0, 0.0, twoFloorWindows())->unmeasured().empty());
  EXPECT_TRUE(regriddedWindows(flanked)->unmeasured().empty());
  PAL::SmartPtr<Spectrum> centroids = makeSpectrum(0, -1, 0.0, {{500.0, 10.0}, {600.0, 20.0}});
  centroids->prepare({});
  EXPECT_TRUE(centroids->unmeasured().empty());
}

TEST(GapRecord, AGridPointInsideARecordedStretchHoldsNoSignal)
{
  // The two floor windows regridded at steps whose points fall just past an edge (0.1 lands on
  // 502.1, one step past the edge, 0.07 and 0.03 between): every point inside a recorded stretch
  // holds 0 (the mean over its cell took in the line from the edge down to 0, up to 12.5% of the
  // edge), and the windows keep their floor.
  for (const double step : {0.1, 0.07, 0.03}) {
    PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, twoFloorWindows());
    s->regrid({}, step, true);
    const std::vector<std::pair<double, double>>& record = s->unmeasured();
    ASSERT_FALSE(record.empty()) << step;
    for (const SpectrumPoint& q : s->points()) {
      const bool inside = std::any_of(record.begin(), record.end(), [&](const std::pair<double, double>& r) {
        return r.first <= q.mz && q.mz <= r.second;
      });
      if (inside) EXPECT_EQ(q.intensity, 0.0) << step << " at " << q.mz;
      if (q.mz > 500.5 && q.mz < 501.5) EXPECT_NEAR(q.intensity, 100.0, 1e-9) << step << " at " << q.mz;
    }
  }
}

TEST(GapRecord, AGridCoarserThanTheExpectedWidthsRegriddedFinerKeepsItsLine)
{
  // One centroid uncentroided at 10 points per Da (a Gaussian sampled every 0.1) with an expected
  // width of 0.02: the grid's own neighbours lie more than four expected widths apart. Regridded
  // finer (0.01, and the fit's grid of 128 points per expected width), the profile stays one
  // smooth peak: no stretch between its points is recorded, and no point between them falls to 0
  // (each point of the coarse grid became a spike between zeros).
  ProcOpts options;
  options.setPeakWidthRange(0.002, 0.02, 0.2);
  for (const double step : {0.01, 0.02 / 128.0}) {
    PAL::SmartPtr<Spectrum> s = makeSpectrum(0, -1, 0.0, {{500.0, 1000.0}}, options);
    s->prepare({});
    ASSERT_EQ(s->stepping(), 0.1);
    s->prepareOnGrid({}, step);
    EXPECT_TRUE(s->unmeasured().empty()) << step;
    const std::size_t low = static_cast<std::size_t>(std::count_if(
        s->points().begin(), s->points().end(),
        [](const SpectrumPoint& q) { return q.mz > 499.8 && q.mz < 500.2 && !(q.intensity > 100.0); }));
    EXPECT_EQ(low, 0u) << step;
  }
}

TEST(GapRecord, TheFeetOfRunsAreReadOnlyBesideGaps)
{
  // A whole profile (a floor of 20 +- 5 at every 0.01 from 400 to 1400, a peak of 1,000 every
  // 50) has no gap: putting it on a grid reads no run to judge its feet (a run of every point
  // once took its lower quartile on every grid). Stored without its floor (every point of 45 or
  // less left out), each peak's run lies between two gaps and is read, at most twice over.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-5.0, 5.0);
  SpectrumPoints whole;
  SpectrumPoints kept;
  for (int k = 0; k <= 100000; ++k) {
    const double mz = 400.0 + 0.01 * k;
    const double offset = std::remainder(mz - 425.0, 50.0);
    const double intensity = 20.0 + noise(random) + 1000.0 * std::exp(-0.5 * offset * offset / (0.02 * 0.02));
    whole.push_back({mz, intensity});
    if (intensity > 45.0) kept.push_back({mz, intensity});
  }
  ASSERT_GT(kept.size(), 20u * 5u);
  PAL::SmartPtr<Spectrum> profile = makeSpectrum(3, 1, 0.0, whole);
  profile->regrid({}, 0.1, true);
  EXPECT_EQ(profile->gapJudgementWork(), 0u);
  EXPECT_EQ(profile->leftOutLevel(), 0.0);
  PAL::SmartPtr<Spectrum> withoutFloor = makeSpectrum(3, 1, 0.0, kept);
  withoutFloor->regrid({}, 0.1, true);
  EXPECT_GT(withoutFloor->leftOutLevel(), 0.0);
  EXPECT_GT(withoutFloor->gapJudgementWork(), 0u);
  EXPECT_LE(withoutFloor->gapJudgementWork(), 2u * kept.size());
  // Counts of ions (a few ions every 2 Da, the points that counted none left out) are judged by
  // their counts alone: their gaps lie between counts, and no run is read for its feet.
  SpectrumPoints counts;
  for (int cluster = 0; cluster < 400; ++cluster) {
    for (int k = 0; k < 5; ++k) {
      counts.push_back({401.0 + 2.0 * cluster + 0.01 * k, k == 2 ? 4.0 : k % 2 == 1 ? 2.0 : 1.0});
    }
  }
  PAL::SmartPtr<Spectrum> counted = makeSpectrum(3, 1, 0.0, counts);
  counted->regrid({}, 0.1, true);
  EXPECT_TRUE(counted->counted());
  EXPECT_TRUE(counted->unmeasured().empty());
  EXPECT_EQ(counted->gapJudgementWork(), 0u);
}

TEST(Regrid, APointOnAGridFinerThanItsMzsPrecisionIsNeverRefused)
{
  // The grid point below a lone point is the truncated quotient m/z / step times the step: at
  // 1e-5 Da the product can land above the point (700 / 1e-5 rounds below 70,000,000) by more
  // than the weight's tolerance, and the regrid failed with "weight out of range". Each regrid
  // splits the point into two grid points that hold its intensity, and the three points of a
  // forced regrid at 0.001 and at 1e-5 (split into pieces there) give finite grids.
  for (const double mz : {700.0, 700.15, 720.15, 12345.678}) {
    for (const double step : {0.001, 1e-5}) {
      PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, {{mz, 10.0}});
      ASSERT_EQ(assertText([&] { s->regrid({}, step, true); }), L"(no failure)") << mz << " at " << step;
      EXPECT_NEAR(intensitySum(s->points()), 10.0, 1e-9) << mz << " at " << step;
    }
  }
  for (const double step : {0.001, 1e-5}) {
    PAL::SmartPtr<Spectrum> s = makeSpectrum(3, 1, 0.0, {{700.15, 10.0}, {720.15, 20.0}, {740.15, 30.0}});
    ASSERT_EQ(assertText([&] { s->regrid({}, step, true); }), L"(no failure)") << step;
    for (const SpectrumPoint& q : s->points()) ASSERT_TRUE(std::isfinite(q.intensity)) << step;
  }
}
