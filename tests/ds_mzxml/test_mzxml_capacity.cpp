// An mzXML run (the capacity table's row is 2 GB; bench/bench_capacity.cpp) is read whole,
// its scan table and every spectrum, at a cost that grows no faster than its size: the
// processor time of reading 32 MiB over that of 8 MiB, against twice the ratio of the sizes
// (nothing inside the read can be counted from here).

#include <gtest/gtest.h>

#include "capacity_inputs.h"
#include "cost_growth.h"
#include "test_folder.h"

TEST(MzXmlCapacity, ARunIsReadWholeAtACostThatFollowsItsSize)
{
  const std::string folder = makeTestFolderWithRegistry("mzxml_capacity");
  const std::size_t small = 8, large = 32;
  for (const std::size_t mebibytes : {small, large}) {
    const std::string path = folder + "/" + std::to_string(mebibytes) + ".mzXML";
    std::size_t scans = 0;
    capacity::makeMzXml(path, mebibytes, &scans);
    // Cycles of one MS scan of 1,500 points and four MS/MS scans of 375.
    const std::size_t points = scans / 5 * (1500 + 4 * 375);
    EXPECT_EQ(capacity::readMzXml(path), std::to_string(scans) + " scans, " + std::to_string(points) + " points");
  }
  const double growth = costGrowth(small, large, [&](std::size_t mebibytes) {
    capacity::readMzXml(folder + "/" + std::to_string(mebibytes) + ".mzXML");
  });
  EXPECT_LT(growth, linearGrowthBound(small, large));
}
