#pragma once
// raxoeng::PeakListTextWriter: the three text forms of peak lists, PGF (the generic peak
// list text that search engines read, BEGIN IONS ... END IONS blocks), the comprehensive
// text (PGF with a column header and every peak value) and DTA (one precursor line, then
// the peaks), and the text export of a sequence of lists into one stream.
//
// Numbers: doubles with at most MaxPrecision significant digits in general notation,
// rounded half away from zero (pal/general_number_text.h); integers plain decimal; titles and
// option lines as UTF-8; every line ends with "\n".
//
// Contract of writeList (the list must have an id where one is needed: log events, the
// title prefix; else AssertFailure "Id not assigned"):
//   DTA of an MS list:                  PAL::AppError 0x80040823 / 0xC8020023
//   an MS list when `written` is set:   PAL::AppError 0x80040828 / 0xC8020028
//   a format other than 0..2:           PAL::AppError 0x8004082F / 0xC802002F
//   MS list with charges, MS/MS without: AssertFailure "Invalid precursor charge set"
//   a selected charge the list lacks:    PAL::AppError 0x8004080E / 0xC802000E
// A failure stops the writer; what was written stays in the stream. Errors of the stream
// are the stream's own. Runs on the caller's thread; lists must not change meanwhile.

#include <cstdint>
#include <ostream>
#include <vector>

#include "ds/datasource_intf.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakList;
class PeakListFmtOpts;

// "CHARGE=2+,3+\n" for the charges [first, end); a charge of 0 is AssertFailure
// "Invalid charge state".
void writePgfCharges(const int16_t* first, const int16_t* end, std::ostream& out);

class PeakListTextWriter {
public:
  // Writes `list` in format 0, 1 or 2. `charge` 32767 stands for all of the list's
  // charges. `written` tells whether anything was written into the stream before; it is
  // read and set.
  static void writeList(std::ostream& out, const PeakList& list, const PeakListFmtOpts& options,
                        int16_t charge, bool& written, const EventSocketPtr& log,
                        const ProgressPtr& parent);
  // Every list in order, all charges, one written flag shared by all: the options header
  // once at the top, one empty line between consecutive blocks.
  static void writeLists(std::ostream& out, const std::vector<PAL::SmartPtr<PeakList>>& lists,
                         const PeakListFmtOpts& options, const EventSocketPtr& log,
                         const ProgressPtr& parent);
  // The "SCANS=" line with the list's scan id runs and the "RTINSECONDS=" line with their
  // times in seconds.
  static void writePgfScans(std::ostream& out, const PeakList& list);
};

}  // namespace raxoeng
