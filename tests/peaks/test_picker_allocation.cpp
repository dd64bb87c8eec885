// The scoring, the pattern-search and refinement fits, the subtraction and the best-position
// search run once per position or per trial of peak picking: once their scratch space has
// grown they must not allocate. Counted through the global operator new of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "eng/peak_picker.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(PickerAllocation, ScoringFitAndSubtractionDoNotAllocateWhenWarm)
{
  const uint32_t n = 20000;
  raxoeng::PeakPicker picker{raxoeng::RefineParams()};
  picker.setAxis({400.0, 0.01}, false, n);
  picker.setChargeRange(1, 2);
  picker.full().assign(n, 0.0);
  for (uint32_t i = 0; i < n; ++i) picker.full()[i] = 1.0 + std::sin(0.01 * i) + std::cos(0.37 * i);
  picker.scores() = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
  picker.templateMz().assign(n, 0.0);
  std::vector<double> fit;
  fit.reserve(n);
  double height = 0.0;
  double area = 0.0;
  uint32_t first = 0;
  uint32_t last = 0;

  // Warm up with the widest models used below.
  picker.peakRange(2 * 500.0, 2, 0.5, first, last, true);
  picker.updateScores(2 * 500.0, 2, 0.5, (first + last) / 2, first, last);
  double mass = 500.0;
  double sigma = 0.5;
  picker.searchFit(first, last, 0.004, 0.5, 1, mass, sigma);
  mass = 500.0;
  sigma = 0.5;
  picker.refineFit(first, last, 0.004, 0.5, 1, mass, sigma);
  picker.subtractPeak(500.0, 1, 0.5, first, last, true, height, area, fit);

  const long before = g_allocations.load();
  for (int k = 0; k < 20; ++k) {
    const double mz = 450.0 + 7.3 * k;
    for (int16_t z = 1; z <= 2; ++z) {
      picker.peakRange(z * mz, z, 0.04, first, last, true);
      picker.updateScores(z * mz, z, 0.04, (first + last) / 2, first, last);
      mass = z * mz;
      sigma = 0.04;
      picker.searchFit(first, last, 0.004, 0.4, z, mass, sigma);
      mass = z * mz;
      sigma = 0.04;
      picker.refineFit(first, last, 0.004, 0.4, z, mass, sigma);
    }
    picker.bestScoreIndex();
    picker.peakRange(mz, 1, 0.04, first, last, true);
    picker.subtractPeak(mz, 1, 0.04, first, last, true, height, area, fit);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}
