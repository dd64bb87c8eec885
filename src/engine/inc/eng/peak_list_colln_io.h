#pragma once
// raxoeng::PeakListCollnIo: the exports and the archive of a whole peak-list collection,
// the operations behind the COM collection's ExportPeakLists, MergeFormattedPeakData,
// SaveToStream and LoadFromStream:
//   exportPeakLists  every list in one of the four formats (PeakListExport);
//   writeText        every list as PGF, comprehensive text or DTA (PeakListTextWriter);
//   writeMzData      every list as one mzData document (MzDataWriter; an empty collection
//                    is AppError 0x80040851);
//   writeArchive     the peak-list archive with the collection's options (PklArchiveWriter);
//   loadFromStream   reads an archive into an empty collection: "PeakListColln not empty"
//                    (AssertFailure) before anything is read; the collection stops assigning
//                    ids, takes the archive's options and keeps the lists read before a
//                    failure (PklArchiveReader for the rest of the failures).

#include <istream>
#include <ostream>

#include "ds/datasource_intf.h"
#include "eng/sax_pkl_arc.h"
#include "pal/file_path.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class DataSourceCollection;
class PeakListColln;
class PeakListFmtOpts;

class PeakListCollnIo {
public:
  static void exportPeakLists(std::ostream& out, const PeakListColln& colln, const PeakListFmtOpts& options,
                              const EventSocketPtr& log, const EventSocketPtr& progress);
  static void writeText(std::ostream& out, const PeakListColln& colln, const PeakListFmtOpts& options,
                        const EventSocketPtr& log, const ProgressPtr& parent);
  static void writeMzData(std::ostream& out, const PeakListColln& colln, const PeakListFmtOpts& options,
                          const EventSocketPtr& log, const ProgressPtr& parent);
  static void writeArchive(std::ostream& out, const PeakListColln& colln, const EventSocketPtr& log,
                           const EventSocketPtr& progress);
  static void loadFromStream(std::istream& in, PeakListColln& colln,
                             const PAL::SmartPtr<DataSourceCollection>& sources, const PAL::FilePath& schemaFolder,
                             const EventSocketPtr& log, const EventSocketPtr& progress);
  // The same with the scan pool of the first data source given by a function.
  static void loadFromStream(std::istream& in, PeakListColln& colln, const FirstScanPool& firstScanPool,
                             const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
                             const EventSocketPtr& progress);
};

}  // namespace raxoeng
