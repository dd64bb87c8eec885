// The model evaluation and the refinement objective run in the inner loops of peak picking:
// once their scratch space has grown they must not allocate. Counted through the global
// operator new of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "eng/refine_objective.h"
#include "eng/signal.h"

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

TEST(ModelAllocation, AddModelAndObjectiveDoNotAllocateWhenWarm)
{
  raxoeng::Signal signal{raxoeng::RefineParams()};
  signal.setAxis({10.0, 0.0005, 0.0, 0.0, 0.0}, true, 100000);
  signal.full().assign(100000, 1.0);
  raxoeng::RefineObjective objective(signal, 2, 0.01, 0.2);
  std::vector<double> out;
  uint32_t first = 0, last = 0;
  double x[2] = {3000.0, 0.01};
  // Warm up with the largest model used below.
  signal.peakRange(3001.0, 2, 0.2, first, last, true);
  signal.addModel(3001.0, 2, 0.2, 1.0, first, last, out);
  objective.value(2, x);
  double wide[2] = {3001.0, 0.19};
  objective.value(2, wide);

  const long before = g_allocations.load();
  for (int k = 0; k < 50; ++k) {
    const double mass = 3000.0 + 0.02 * k;
    signal.peakRange(mass, 2, 0.05, first, last, true);
    signal.addModel(mass, 2, 0.05, 1.0, first, last, out);
    x[0] = mass;
    x[1] = 0.005 * (k % 10);
    objective.value(2, x);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}
