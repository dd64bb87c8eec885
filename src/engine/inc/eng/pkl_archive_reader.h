#pragma once
// raxoeng::PklArchiveReader: reads a peak-list archive (schema raxo_pkl_archive_1, minor
// versions 2 and 3) into an empty target, the peak-list collection being loaded, with the
// engine's validating reader (schemas raxo_types_1, raxo_proc_opts_1 and
// raxo_pkl_archive_1 from the caller's schema folder).
//
// The lists keep their stored ids; a linked list is rebuilt on its base list, which must
// come earlier in the document. Scans are taken by id from the first open data source.
//
// Failures:
//   a target that already holds lists:  AssertFailure "PeakListColln not empty", before
//                                       anything is read;
//   no open data source:                PAL::AppError 0x80040838 (at the root element);
//   a document the parser rejects:      PAL::AppError 0x80040830 / 0xC8020030;
//   the handlers' failures (sax_pkl_arc*.h) pass unchanged.
// The target keeps the lists added before a failure; callers load into a fresh target
// and drop it on failure. Log events: Debug1 0x4C030046 at the start, Info 0x4C02001C at
// the end. Progress: a root node (id 0, message 0x4C021391, one step).

#include <istream>

#include "ds/datasource_intf.h"
#include "eng/sax_pkl_arc.h"
#include "pal/file_path.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class DataSourceCollection;
class PklArcTarget;

class PklArchiveReader {
public:
  static void load(std::istream& in, PklArcTarget& target, const PAL::SmartPtr<DataSourceCollection>& sources,
                   const PAL::FilePath& schemaFolder, const EventSocketPtr& log, const EventSocketPtr& progress);
  // The same with the scan pool given by a function (called once, at the root element).
  static void load(std::istream& in, PklArcTarget& target, const FirstScanPool& firstScanPool,
                   const PAL::FilePath& schemaFolder, const EventSocketPtr& log, const EventSocketPtr& progress);
  // The schema locations of the archive's three schemas in `schemaFolder`.
  static std::wstring schemaLocation(const PAL::FilePath& schemaFolder);
};

}  // namespace raxoeng
