#pragma once
// raxoeng::PeakListExport: the export of one peak list, or of a sequence of lists, in any
// of the four formats of raxoeng::PeakListFmtOpts (0 PGF, 1 comprehensive text, 2 DTA:
// PeakListTextWriter; 3 mzData: MzDataWriter), each on a progress tree of its own (root id
// 0 on the progress socket, message 0x4C02138F, one step).
//
// A format outside 0..3 is PAL::AppError 0x8004082F / 0xC802002F before anything is
// written; otherwise the failures are those of the writer of the format. Log events (when
// a log socket is given): one list, Info 0x4C020019 with its id; lists, Debug1 0x4C030044
// with the format, then Info 0x4C02001A.

#include <cstdint>
#include <ostream>
#include <vector>

#include "ds/datasource_intf.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakList;
class PeakListFmtOpts;

class PeakListExport {
public:
  // One list; `charge` 32767 stands for all charges (mzData always carries all charges).
  static void exportPeakList(std::ostream& out, const PeakList& list, const PeakListFmtOpts& options,
                             int16_t charge, const EventSocketPtr& log, const EventSocketPtr& progress);
  // All lists in order: the collection export behind ExportPeakLists.
  static void exportPeakLists(std::ostream& out, const std::vector<PAL::SmartPtr<PeakList>>& lists,
                              PeakListFmtOpts options, const EventSocketPtr& log,
                              const EventSocketPtr& progress);
};

}  // namespace raxoeng
