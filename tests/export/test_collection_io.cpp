// The exports and the archive of a whole peak-list collection: ids kept on loading, the
// collection's options, the refusal of a non-empty target and of mzData without lists.
#include <gtest/gtest.h>

#include <sstream>

#include "eng/peak_list_colln.h"
#include "eng/peak_list_colln_io.h"
#include "eng/peak_list_fmt_opts.h"
#include "export_fixtures.h"

using namespace export_test;
using raxoeng::PeakListColln;
using raxoeng::PeakListCollnIo;
using raxoeng::PeakListFmtOpts;

namespace {

// The list gets no id here. `groupId` numbers only its scan group, so the list's own id comes from
// the collection it is added to.
SmartPtr<PeakList> unnumbered(const Source& s, int32_t groupId, uint32_t scan)
{
  return SmartPtr<PeakList>(new PeakList(s.pool, s.group(groupId, {scan}, 2), peaks(msmsPeaks()), 500.25,
                                         static_cast<int16_t>(2)));
}

}  // namespace

TEST(CollectionIo, ArchiveRoundTripThroughCollections)
{
  Source s;
  // `loaded` below is built without options, so the tolerance it is compared on can reach it only
  // through the archive.
  s.options->setPrecursorGroupingTolerance(0.25);
  PeakListColln saved(*s.options);
  saved.add(unnumbered(s, 1, 10));
  saved.add(unnumbered(s, 2, 11));
  std::ostringstream out;
  PeakListCollnIo::writeArchive(out, saved, {}, {});

  PeakListColln loaded;
  std::istringstream in(out.str());
  SmartPtr<ScanPool> pool = s.pool;
  PeakListCollnIo::loadFromStream(in, loaded, [pool]() { return pool; }, PAL::FilePath(), {}, {});
  // Loading keeps the ids stored in the document, so the collection no longer hands out its own.
  EXPECT_FALSE(loaded.assignsIds());
  ASSERT_EQ(loaded.count(), 2u);
  // The list added second was saved under id 2, and its group starts at scan 11, so this ties the
  // id to the right content.
  EXPECT_EQ(loaded.byId(2)->scanGroup()->firstScanId(), 11u);
  EXPECT_TRUE(loaded.procOpts() == *s.options);

  // The first read consumed `in`, so the same text gets a fresh stream. The load must fail because
  // `loaded` still holds two lists.
  std::istringstream again(out.str());
  EXPECT_EQ(assertText([&] {
              PeakListCollnIo::loadFromStream(again, loaded, [pool]() { return pool; }, PAL::FilePath(), {}, {});
            }),
            L"PeakListColln not empty");
}

TEST(CollectionIo, ExportsOfTheCollection)
{
  Source s;
  PeakListColln colln(*s.options);
  PeakListFmtOpts options;
  options.setFormat(PeakListFmtOpts::kFormatMzData);
  std::ostringstream none;
  // The collection is still empty here. mzData needs a first list to describe, so the export fails
  // with its own code.
  EXPECT_EQ(appErrorCode([&] { PeakListCollnIo::exportPeakLists(none, colln, options, {}, {}); }), 0x80040851u);

  colln.add(unnumbered(s, 1, 10));
  colln.add(unnumbered(s, 2, 12));
  std::ostringstream doc;
  PeakListCollnIo::exportPeakLists(doc, colln, options, {}, {});
  EXPECT_NE(doc.str().find("<spectrumList count=\"2\">"), std::string::npos);
}
