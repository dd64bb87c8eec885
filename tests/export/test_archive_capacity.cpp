// A peak-list archive of many lists (the capacity table's row is 1,000,000;
// bench/bench_capacity.cpp) is read whole, every list, at a cost that grows no faster than the
// number of lists: the processor time of reading 16,000 over that of 4,000, against twice the
// ratio of the sizes (nothing inside the read can be counted from here).

#include <gtest/gtest.h>

#include "capacity_inputs.h"
#include "cost_growth.h"
#include "test_folder.h"

TEST(ArchiveCapacity, ManyListsAreReadWholeAtACostThatFollowsTheirCount)
{
  const std::string folder = makeTestFolderWithRegistry("archive_capacity");
  const std::size_t small = 4000, large = 16000;
  for (const std::size_t lists : {small, large}) {
    capacity::makeArchive(folder + "/" + std::to_string(lists) + ".xml", lists);
    EXPECT_EQ(capacity::readArchive(folder + "/" + std::to_string(lists) + ".xml"), std::to_string(lists) + " lists");
  }
  const double growth = costGrowth(small, large, [&](std::size_t lists) {
    capacity::readArchive(folder + "/" + std::to_string(lists) + ".xml");
  });
  EXPECT_LT(growth, linearGrowthBound(small, large));
}
