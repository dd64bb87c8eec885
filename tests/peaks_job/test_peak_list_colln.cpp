// The peak-list collection: ids assigned on add, stored ids with and without gaps, lookup.
#include <gtest/gtest.h>

#include "eng/peak_list_colln.h"
#include "eng/scan_group.h"
#include "job_fixture.h"
#include "pal/assert_failure.h"

using raxoeng::PeakList;
using raxoeng::PeakListColln;

namespace {

// Checks how a peak-list collection numbers its members and finds them by id. The list() helper
// builds a peak list with no peaks and no scan pool, and sets an id only when given a nonzero one;
// notFound() turns a failed lookup into its HRESULT. Collections that keep stored ids get
// setAssignIds(false) before their first add.
PAL::SmartPtr<PeakList> list(uint32_t id = 0)
{
  PAL::SmartPtr<raxoeng::ScanGroup> group(new raxoeng::ScanGroup(0, PAL::SmartPtr<raxoeng::ProcOpts>(new raxoeng::ProcOpts())));
  PAL::SmartPtr<PeakList> l(new PeakList(PAL::SmartPtr<raxoeng::ScanPool>(), group,
                                         PAL::SmartPtr<raxoeng::PeakColln>(new raxoeng::PeakColln()), 0.0,
                                         raxoeng::kUnknownCharge));
  if (id != 0) l->setId(id);
  return l;
}

// A lookup that succeeds returns 0, which no caller expects, so an id found by mistake fails the
// comparison.
int32_t notFound(const PeakListColln& colln, uint32_t id)
{
  try {
    colln.byId(id);
  } catch (const PAL::AppError& e) {
    EXPECT_EQ(e.message().id(), 0xC8020031u);
    return e.hresult();
  }
  return 0;
}

}  // namespace

TEST(PeakListColln, AssignsIdsOneToN)
{
  PeakListColln colln;
  for (int i = 0; i < 3; ++i) colln.add(list());
  for (uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(colln.byId(id)->id(), id);
  EXPECT_FALSE(colln.sparseIds());
  EXPECT_EQ(notFound(colln, 0), static_cast<int32_t>(0x80040831));
  EXPECT_EQ(notFound(colln, 4), static_cast<int32_t>(0x80040831));
  EXPECT_EQ(notFound(PeakListColln(), 1), static_cast<int32_t>(0x80040831));
}

TEST(PeakListColln, StoredIdsWithAndWithoutGaps)
{
  struct Case {
    std::vector<uint32_t> ids;
    bool sparse;
    std::vector<uint32_t> missing;
  };
  // Starting at 2 does not make {2, 3, 4} sparse; only a hole between ids does, such as 3 in {1,
  // 2, 4}.
  for (const Case& c : {Case{{1, 2, 4}, true, {3, 5}}, Case{{2, 3, 4}, false, {1, 5}}}) {
    PeakListColln colln;
    colln.setAssignIds(false);
    std::vector<PAL::SmartPtr<PeakList>> added;
    for (uint32_t id : c.ids) {
      added.push_back(list(id));
      colln.add(added.back());
    }
    EXPECT_EQ(colln.sparseIds(), c.sparse);
    // Comparing pointers shows that id 4 in {1, 2, 4} gives the third list added itself.
    for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(colln.byId(c.ids[i]).get(), added[i].get());
    for (uint32_t id : c.missing) EXPECT_EQ(notFound(colln, id), static_cast<int32_t>(0x80040831)) << id;
  }
}

TEST(PeakListColln, OrderBrokenLeavesTheCollectionUnchanged)
{
  PeakListColln colln;
  colln.setAssignIds(false);
  colln.add(list(3));
  try {
    // An equal id breaks the order too, not just a smaller one.
    colln.add(list(3));
    FAIL();
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.message(), L"Peak list order broken");
  }
  EXPECT_EQ(colln.count(), 1u);
}
