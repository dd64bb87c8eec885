/*
 * Checks a scratch vector that is handed out empty but keeps its capacity, and the helper that
 * frees a buffer which is above a limit and was less than half used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/thread_scratch.h"

TEST(ThreadScratch, ComesBackEmptyWithTheCapacityItHad)
{
  // A tag type local to the test selects a buffer that no other user of int scratch shares.
  struct Tag;
  PAL::threadScratch<int, Tag>().assign(1000, 7);
  const std::vector<int>& again = PAL::threadScratch<int, Tag>();
  EXPECT_TRUE(again.empty());
  EXPECT_GE(again.capacity(), 1000u);
}

TEST(ThreadScratch, ReleaseIfLargeGivesBackOnlyALargeBufferItsLastUseLeftMostlyEmpty)
{
  struct Case {
    const char* name;
    std::size_t capacity;
    std::size_t used;
    bool released;
  };
  // Both conditions are strict: 1000 is not above the limit of 1000, and 2000 used of 4000 is not
  // less than half.
  const Case cases[] = {
      {"small, unused", 100, 0, false},
      {"at the limit", 1000, 0, false},
      {"large, unused", 1001, 0, true},
      {"large, less than half used", 4000, 1999, true},
      {"large, half used", 4000, 2000, false},
      {"large, full", 4000, 4000, false},
  };
  for (const Case& c : cases) {
    std::vector<double> values;
    values.reserve(c.capacity);
    PAL::releaseIfLarge(values, 1000, c.used);
    EXPECT_EQ(values.capacity() == 0, c.released) << c.name;
  }
}

TEST(ThreadScratch, ReleaseIfLargeTakesStringsAndDefaultsToTheKeptScratchSize)
{
  std::string text(5000, 'x');
  PAL::releaseIfLarge(text, 1000, text.size());
  EXPECT_EQ(text.size(), 5000u);
  // Shrinking a string leaves its capacity, so 10 characters now stand against at least 5000.
  text.resize(10);
  PAL::releaseIfLarge(text, 1000, text.size());
  EXPECT_TRUE(text.empty());

  std::vector<char> kept(PAL::kKeptScratchElements);
  PAL::releaseIfLarge(kept);
  EXPECT_EQ(kept.size(), PAL::kKeptScratchElements);
  // Without a used count, one element above the limit is enough for release, although the vector
  // is full.
  std::vector<char> large(PAL::kKeptScratchElements + 1);
  PAL::releaseIfLarge(large);
  EXPECT_EQ(large.capacity(), 0u);
}
