// A project of many data files (the capacity table's row is 10,000; bench/bench_capacity.cpp)
// is read whole, every record, at a cost that grows no faster than the number of files: the
// processor time of reading 2,000 over that of 500, against twice the ratio of the sizes
// (nothing inside the read can be counted from here).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "capacity_inputs.h"
#include "cost_growth.h"
#include "test_folder.h"

TEST(ProjectCapacity, ManyDataFilesAreReadWholeAtACostThatFollowsTheirCount)
{
  const std::string folder = makeTestFolderWithRegistry("project_capacity");
  const std::size_t small = 500, large = 2000;
  for (const std::size_t files : {small, large}) {
    const std::string place = folder + "/" + std::to_string(files);
    ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
    capacity::makeProject(place + "/study.rxp", files);
    EXPECT_EQ(capacity::readProject(place + "/study.rxp"), std::to_string(files) + " data sources");
  }
  const double growth = costGrowth(small, large, [&](std::size_t files) {
    capacity::readProject(folder + "/" + std::to_string(files) + "/study.rxp");
  });
  EXPECT_LT(growth, linearGrowthBound(small, large));
}
