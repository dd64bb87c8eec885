// Retained fit data: adding blocks in rank order, sealing, and the three traces.
#include <gtest/gtest.h>

#include "eng/peak_fit_data.h"
#include "spectrum_fixtures.h"

using namespace spectrum_test;
using raxoeng::PeakFitData;
using raxoeng::SignalPeak;

namespace {

// A flat level of 1, so in a summed trace whatever exceeds 1 comes from a fit.
std::vector<SpectrumPoint> baseline(int n)
{
  std::vector<SpectrumPoint> trace;
  for (int i = 0; i < n; ++i) trace.push_back({100.0 + i, 1.0});
  return trace;
}

// The index range is inclusive: first 2 with three values covers 2 to 4. An empty list would put
// the last index before first, wrapping when first is 0.
SignalPeak fitted(uint32_t rank, uint32_t first, const std::vector<double>& values)
{
  SignalPeak p(first, first + static_cast<uint32_t>(values.size()) - 1);
  p.peak.rank = rank;
  p.peak.selector = 0;
  p.fit = values;
  return p;
}

}  // namespace

TEST(PeakFitData, TracesOfTwoPeaks)
{
  PeakFitData data(2, baseline(10));
  data.add(fitted(1, 2, {1, 2, 1}));
  data.add(fitted(4, 3, {5, 5}));
  data.seal();
  std::vector<SpectrumPoint> out;
  data.baselineTrace(out);
  EXPECT_EQ(out.size(), 10u);
  data.summedTrace(out);
  // The blocks overlap at 3 and 4: 1 + 2 + 5 = 8, then 1 + 1 + 5 = 7.
  const double expected[10] = {1, 1, 2, 8, 7, 1, 1, 1, 1, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i].intensity, expected[i]) << i;

  raxoeng::Peak peak;
  peak.selector = 0;
  peak.rank = 4;
  // Covers just this peak's range and adds the baseline but not the overlapping peak: 1 + 5 = 6,
  // starting at index 3.
  data.peakTrace(peak, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].mz, 103.0);
  EXPECT_EQ(out[0].intensity, 6.0);
  EXPECT_EQ(out[1].intensity, 6.0);

  // Rank 2 falls between the stored 1 and 4, so a nearby rank is no match.
  peak.rank = 2;
  EXPECT_EQ(appErrorCode([&] { data.peakTrace(peak, out); }), int32_t(0x80040850));
  peak.rank = 4;
  // With the stored rank back, the selector alone causes the failure.
  peak.selector = -1;
  EXPECT_EQ(appErrorCode([&] { data.peakTrace(peak, out); }), int32_t(0x80040850));
}

TEST(PeakFitData, NoPeaksSumsToTheBaseline)
{
  PeakFitData data(0, baseline(4));
  data.seal();
  std::vector<SpectrumPoint> summed, base;
  data.summedTrace(summed);
  data.baselineTrace(base);
  ASSERT_EQ(summed.size(), base.size());
  for (std::size_t i = 0; i < base.size(); ++i) EXPECT_EQ(summed[i].intensity, base[i].intensity);
}

TEST(PeakFitData, Misuse)
{
  PeakFitData data(2, baseline(5));
  std::vector<SpectrumPoint> out;
  EXPECT_EQ(assertText([&] { data.summedTrace(out); }), L"Fit data is not sealed");
  data.add(fitted(3, 0, {1}));
  // An equal rank is refused too, so ranks must rise strictly.
  EXPECT_EQ(assertText([&] { data.add(fitted(3, 1, {1})); }), L"Fit data not in rank order");
  data.add(fitted(5, 4, {1, 1}));  // reaches past the trace
  data.seal();
  EXPECT_EQ(assertText([&] { data.seal(); }), L"Fit data is sealed");
  // Rank 9 would be in order, so this failure comes from the seal.
  EXPECT_EQ(assertText([&] { data.add(fitted(9, 0, {1})); }), L"Fit data is sealed");
  // The block at 4 to 5 passed add and seal; its overrun of the five points is reported when the
  // sum is taken.
  EXPECT_EQ(assertText([&] { data.summedTrace(out); }), L"Fit data out of bounds");
  // Sealing trims spare capacity.
  EXPECT_EQ(data.valueCapacity(), data.valueCount());
}
