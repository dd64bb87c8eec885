#pragma once

#include <atomic>
#include <string>

#include "app/application_log.h"
#include "server/request_result.h"
#include "server/search_peak_list.h"

namespace wizard {

// Reads a plain text peak list: one peak a line, the MH+ value as the leading digits and dots,
// then after exactly one separator character the area (0 when absent). Lines that do not start
// with a digit or "." are skipped, and so is a line that holds no peak: one whose digits and
// dots form no MH+ value above 0, whose area is no finite number, or that is longer than
// kMaxLineBytes (such a line is never held whole). Numbers are read locale-independently.
//
// The file is opened with the one open of a file that must be regular (PAL::openRegularFile):
// a named pipe, a device or a folder is refused at once, never waited on. The read may run on
// a thread of its own: `cancel`, when given and set, ends it between two blocks of the file.
class TextPeakListReader {
 public:
  static constexpr std::size_t kProbeBytes = 4096;
  static constexpr std::size_t kMaxPeaks = 1000;
  static constexpr std::size_t kMaxLineBytes = 4096;
  // The result of a read that `cancel` ended.
  static constexpr RequestResult kCancelled = static_cast<RequestResult>(0x80004004u);

  // Appends the file's peaks to `peaks`. Returns 0; WIZ_E_CANNOT_OPEN for a file that is not
  // a regular file (logged as an error with the cause), that is not text (a control byte other
  // than white space in its first 4096 bytes), that cannot be read, or that holds more than
  // 1000 peaks (logged as an error); WIZ_E_UNKNOWN_FORMAT without peaks; kCancelled.
  static RequestResult read(const std::string& path, SearchPeakList& peaks, ApplicationLog* log,
                            const std::atomic<bool>* cancel = nullptr);
  // Appends the peak of one line; false when the line holds none.
  static bool readLine(const std::string& line, SearchPeakList& peaks);
};

}  // namespace wizard
