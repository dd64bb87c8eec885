#include "job/text_peak_list_reader.h"

#include <cctype>
#include <fstream>

#include "job/job_result_codes.h"
#include "app/leading_number.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

// Reading stops once the count passes this, so a huge file is never read whole.
constexpr std::size_t kReadLimit = 1100;

bool isText(const std::string& path, bool& opened) {
  std::ifstream in(path, std::ios::binary);
  opened = static_cast<bool>(in);
  if (!opened) return false;
  char bytes[TextPeakListReader::kProbeBytes];
  in.read(bytes, sizeof bytes);
  const std::streamsize count = in.gcount();
  for (std::streamsize at = 0; at < count; ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 32 && !std::isspace(byte)) return false;
  }
  return true;
}

}  // namespace

bool TextPeakListReader::readLine(const std::string& line, SearchPeakList& peaks) {
  std::size_t length = 0;
  while (length < line.size() && (std::isdigit(static_cast<unsigned char>(line[length])) || line[length] == '.')) {
    ++length;
  }
  if (length == 0) return false;
  const double mhPlus = leadingDouble(line.substr(0, length));
  const double area = length + 1 < line.size() ? leadingDouble(line.substr(length + 1)) : 0.0;
  peaks.appendPeak(mhPlus, area);
  return true;
}

RequestResult TextPeakListReader::read(const std::string& path, SearchPeakList& peaks, ApplicationLog* log) {
  bool opened = false;
  if (!isText(path, opened)) return WIZ_E_CANNOT_OPEN;
  std::ifstream in(path, std::ios::binary);
  if (!in) return WIZ_E_CANNOT_OPEN;
  SearchPeakList read;
  std::string line;
  while (read.peaks().size() <= kReadLimit && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    readLine(line, read);
  }
  if (read.peaks().empty()) return WIZ_E_UNKNOWN_FORMAT;
  if (read.peaks().size() > kMaxPeaks) {
    if (log != nullptr) log->add(kLogError, wizardString(137));
    return WIZ_E_CANNOT_OPEN;
  }
  for (const SearchPeak& peak : read.peaks()) peaks.appendPeak(peak.mhPlus, peak.area);
  return kRequestOk;
}

}  // namespace wizard
