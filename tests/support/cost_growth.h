#pragma once

// How the cost of a piece of work grows with its size, told by the processor time of two sizes
// of it in one run: a ratio, which the machine's load changes far less than the times
// themselves. Work that grows with its input gives about the ratio of the sizes; work that
// grows with the square of it the square of that ratio.

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <functional>

// Processor seconds this process spends in `work` (all its threads).
inline double processorSecondsOf(const std::function<void()>& work) {
  timespec start{}, end{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  work();
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// The processor time of work(large) over that of work(small). The small size runs before and
// after the large one and the longer of its two times counts, so that a slower stretch of the
// machine during the small runs does not make the ratio larger than the work's; with `rounds`
// above 1 the large size runs that often and its shortest time counts, for work whose time
// holds some waiting that the machine's load stretches (a loop that polls for another thread).
inline double costGrowth(std::size_t small, std::size_t large, const std::function<void(std::size_t)>& work,
                         int rounds = 1) {
  const double before = processorSecondsOf([&] { work(small); });
  double big = processorSecondsOf([&] { work(large); });
  for (int round = 1; round < rounds; ++round) big = std::min(big, processorSecondsOf([&] { work(large); }));
  const double after = processorSecondsOf([&] { work(small); });
  return big / std::max({before, after, 1e-6});
}

// The most a cost that grows with its input may grow from `small` to `large`: twice the ratio
// of the sizes (room for the caches' and the allocator's share), which a cost that grows with
// the square of its input passes as soon as the sizes are more than two apart.
inline double linearGrowthBound(std::size_t small, std::size_t large) {
  return 2.0 * static_cast<double>(large) / static_cast<double>(small);
}
