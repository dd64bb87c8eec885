#include "strvec_lines.h"

#include "platform/com/com_error.h"

#include <algorithm>
#include <limits>

namespace streamkit {

uint64_t countLines(std::string_view content) {
  if (content.empty()) return 0;
  const uint64_t breaks = static_cast<uint64_t>(std::count(content.begin(), content.end(), '\n'));
  return content.back() == '\n' ? breaks : breaks + 1;
}

ULONG vectorLength(std::string_view content) {
  const uint64_t lines = countLines(content);
  if (lines > std::numeric_limits<ULONG>::max()) _com_issue_error(E_INVALIDARG);
  return static_cast<ULONG>(lines);
}

}  // namespace streamkit
