#pragma once

#include <string>

#include "app/application_log.h"
#include "server/request_result.h"
#include "server/search_peak_list.h"

namespace wizard {

// Reads a plain text peak list: one peak a line, the MH+ value as the leading digits and dots,
// then after exactly one separator character the area (0 when absent). Lines that do not start
// with a digit or "." are skipped. Numbers are read locale-independently.
class TextPeakListReader {
 public:
  static constexpr std::size_t kProbeBytes = 4096;
  static constexpr std::size_t kMaxPeaks = 1000;

  // Appends the file's peaks to `peaks`. Returns 0; WIZ_E_CANNOT_OPEN for a file that is not
  // text (a control byte other than white space in its first 4096 bytes), that cannot be read,
  // or that holds more than 1000 peaks (logged as an error); WIZ_E_UNKNOWN_FORMAT without peaks.
  static RequestResult read(const std::string& path, SearchPeakList& peaks, ApplicationLog* log);
  // Appends the peak of one line; false when the line holds none.
  static bool readLine(const std::string& line, SearchPeakList& peaks);
};

}  // namespace wizard
