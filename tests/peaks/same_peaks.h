// Peak lists compared to the bit, for tests that claim two roads give the same list.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "eng/peak_colln.h"

namespace peaks_test {

inline bool sameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every peak of `first` equals the peak of `second` at the same place, its doubles to the bit.
inline void expectSamePeaks(const raxoeng::PeakColln& first, const raxoeng::PeakColln& second)
{
  const std::vector<raxoeng::Peak>& a = first.peaks();
  const std::vector<raxoeng::Peak>& b = second.peaks();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(sameBits(a[i].mz, b[i].mz)) << "peak " << i;
    EXPECT_TRUE(sameBits(a[i].area, b[i].area)) << "peak " << i;
    EXPECT_TRUE(sameBits(a[i].sigma, b[i].sigma)) << "peak " << i;
    EXPECT_TRUE(sameBits(a[i].rho, b[i].rho)) << "peak " << i;
    EXPECT_TRUE(sameBits(a[i].snRatio, b[i].snRatio)) << "peak " << i;
    EXPECT_EQ(a[i].charge, b[i].charge) << "peak " << i;
    EXPECT_EQ(a[i].rank, b[i].rank) << "peak " << i;
  }
}

// Every peak of `first` is the peak of `second` at the same place, found on an axis of the same
// points that differs in its last bits (a grid's own straight axis beside one fitted to its
// points, which strays from them by some 1e-8): the same rank and charge, the m/z within 1e-6
// and every other value within 1e-5 of itself.
inline void expectSamePeaksAcrossAxes(const raxoeng::PeakColln& first, const raxoeng::PeakColln& second)
{
  const std::vector<raxoeng::Peak>& a = first.peaks();
  const std::vector<raxoeng::Peak>& b = second.peaks();
  ASSERT_EQ(a.size(), b.size());
  const auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-5 * std::fabs(x); };
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].mz, b[i].mz, 1e-6) << "peak " << i;
    EXPECT_TRUE(near(a[i].area, b[i].area)) << "peak " << i << ": " << a[i].area << " " << b[i].area;
    EXPECT_TRUE(near(a[i].sigma, b[i].sigma)) << "peak " << i << ": " << a[i].sigma << " " << b[i].sigma;
    EXPECT_TRUE(near(a[i].rho, b[i].rho)) << "peak " << i << ": " << a[i].rho << " " << b[i].rho;
    EXPECT_TRUE(near(a[i].snRatio, b[i].snRatio)) << "peak " << i << ": " << a[i].snRatio << " " << b[i].snRatio;
    EXPECT_EQ(a[i].charge, b[i].charge) << "peak " << i;
    EXPECT_EQ(a[i].rank, b[i].rank) << "peak " << i;
  }
}

}  // namespace peaks_test
