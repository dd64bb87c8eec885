/*
 * Connects a peak list collection to the export, text, mzData and archive code. Writing hands the
 * collection's lists straight to the matching writer. Loading requires an empty collection,
 * switches off its automatic numbering and lets the archive reader fill it through a small
 * adapter, so the collection's own checks apply to each list that is read.
 */
#include "eng/peak_list_colln_io.h"

#include "eng/mzdata_writer.h"
#include "eng/peak_list_colln.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/peak_list_text_writer.h"
#include "eng/pkl_arc_target.h"
#include "eng/pkl_archive_reader.h"
#include "eng/pkl_archive_writer.h"
#include "pal/assert_failure.h"

namespace raxoeng {

namespace {

// The collection as the archive reader's target.
class CollnTarget : public PklArcTarget {
public:
  explicit CollnTarget(PeakListColln& colln) : m_colln(colln) {}
  std::size_t count() const override { return m_colln.count(); }
  // Goes through PeakListColln::add, so a list whose id does not ascend is rejected during
  // loading.
  void add(const PAL::SmartPtr<PeakList>& list) override { m_colln.add(list); }
  PAL::SmartPtr<PeakList> byId(uint32_t id) const override { return m_colln.byId(id); }
  void setProcOpts(const ProcOpts& options) override { m_colln.setProcOpts(options); }

private:
  // Only a reference is held: the collection must outlive the adapter, which both loaders ensure
  // by keeping it as a local variable.
  PeakListColln& m_colln;
};

}  // namespace

void PeakListCollnIo::exportPeakLists(std::ostream& out, const PeakListColln& colln, const PeakListFmtOpts& options,
                                      const EventSocketPtr& log, const EventSocketPtr& progress)
{
  PeakListExport::exportPeakLists(out, colln.lists(), options, log, progress);
}

void PeakListCollnIo::writeText(std::ostream& out, const PeakListColln& colln, const PeakListFmtOpts& options,
                                const EventSocketPtr& log, const ProgressPtr& parent)
{
  PeakListTextWriter::writeLists(out, colln.lists(), options, log, parent);
}

void PeakListCollnIo::writeMzData(std::ostream& out, const PeakListColln& colln, const PeakListFmtOpts& options,
                                  const EventSocketPtr& log, const ProgressPtr& parent)
{
  MzDataWriter::writeLists(out, colln.lists(), options, log, parent);
}

void PeakListCollnIo::writeArchive(std::ostream& out, const PeakListColln& colln, const EventSocketPtr& log,
                                   const EventSocketPtr& progress)
{
  // Unlike the other formats, the archive is also given the collection's processing options;
  // loading brings them back through setProcOpts.
  PklArchiveWriter::writeArchive(out, colln.procOpts(), colln.lists(), log, progress);
}

void PeakListCollnIo::loadFromStream(std::istream& in, PeakListColln& colln,
                                     const PAL::SmartPtr<DataSourceCollection>& sources,
                                     const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
                                     const EventSocketPtr& progress)
{
  // Lists already present would clash with the ids read: after existing ids 1 to 3, an archive
  // starting at 1 would break the ascending order.
  if (colln.count() != 0) throw PAL::AssertFailure(L"PeakListColln not empty", __LINE__, "peak_list_colln");
  // The archive's ids have to be kept. With numbering on, add() would call setId() on lists that
  // already have one and fail. The setting is not restored afterwards, so lists added later must
  // bring their own ascending ids.
  colln.setAssignIds(false);
  CollnTarget target(colln);
  PklArchiveReader::load(in, target, sources, schemaFolder, log, progress);
}

void PeakListCollnIo::loadFromStream(std::istream& in, PeakListColln& colln, const FirstScanPool& firstScanPool,
                                     const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
                                     const EventSocketPtr& progress)
{
  if (colln.count() != 0) throw PAL::AssertFailure(L"PeakListColln not empty", __LINE__, "peak_list_colln");
  colln.setAssignIds(false);
  CollnTarget target(colln);
  // Differs from the other overload only in passing firstScanPool to the reader in place of a data
  // source collection.
  PklArchiveReader::load(in, target, firstScanPool, schemaFolder, log, progress);
}

}  // namespace raxoeng
