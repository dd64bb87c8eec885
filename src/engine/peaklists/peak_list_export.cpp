/*
 * Sends peak lists to a stream in the format the options name: mzData goes to MzDataWriter, the
 * other accepted formats to PeakListTextWriter. The single-list and the many-list call take the
 * same path: a root progress node, a format check before the stream is touched, the writer under
 * that root, one root step, then an info event. An exception from the check or from a writer skips
 * the final step and event.
 */
#include "eng/peak_list_export.h"

#include "eng/mzdata_writer.h"
#include "eng/peak_list.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/peak_list_text_writer.h"
#include "pal/app_error.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_list";

PAL::SmartPtr<PAL::Progress> exportRoot(const EventSocketPtr& progress)
{
  return PAL::SmartPtr<PAL::Progress>(new PAL::Progress(0, PAL::Message(0x4C02138F), progress, 1, 1));
}

void requireKnownFormat(int32_t format)
{
  // Only the two ends are compared, so the format constants must run without gaps from kFormatPGF
  // to kFormatMzData.
  if (format < PeakListFmtOpts::kFormatPGF || format > PeakListFmtOpts::kFormatMzData) {
    throw PAL::AppError(static_cast<int32_t>(0x8004082F), PAL::Message(0xC802002F), __LINE__, kSource);
  }
}

}  // namespace

void PeakListExport::exportPeakList(std::ostream& out, const PeakList& list, const PeakListFmtOpts& options,
                                    int16_t charge, const EventSocketPtr& log, const EventSocketPtr& progress)
{
  PAL::SmartPtr<PAL::Progress> root = exportRoot(progress);
  requireKnownFormat(options.format());
  if (options.format() == PeakListFmtOpts::kFormatMzData) {
    MzDataWriter::writeList(out, list, options, charge, log, root);
  } else {
    // This list opens the output, so the flag starts false: no blank line goes in front, the
    // options header may be written, and an MS list is accepted.
    bool written = false;
    PeakListTextWriter::writeList(out, list, options, charge, written, log, root);
  }
  root->step(1);
  if (log) PAL::sendLog(log, PAL::LogEvent::kInfo, PAL::Message(0x4C020019).arg(list.id()));
}

void PeakListExport::exportPeakLists(std::ostream& out, const std::vector<PAL::SmartPtr<PeakList>>& lists,
                                     PeakListFmtOpts options, const EventSocketPtr& log,
                                     const EventSocketPtr& progress)
{
  PAL::SmartPtr<PAL::Progress> root = exportRoot(progress);
  PAL::sendLog(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C030044).arg(options.format()));
  requireKnownFormat(options.format());
  if (options.format() == PeakListFmtOpts::kFormatMzData) {
    MzDataWriter::writeLists(out, lists, options, log, root);
  } else {
    PeakListTextWriter::writeLists(out, lists, options, log, root);
  }
  root->step(1);
  PAL::sendLog(log, PAL::LogEvent::kInfo, PAL::Message(0x4C02001A));
}

}  // namespace raxoeng
