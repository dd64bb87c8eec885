#include "strvec_lines.h"

#include "platform/com/com_error.h"

#include <limits>

namespace streamkit {

namespace {

// The LFs of `content`: a plain read of every byte of the view, left uninstrumented by the
// address sanitizer so that a sanitizer build, too, counts gigabytes in seconds.
#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
uint64_t countLineFeeds(std::string_view content) {
  uint64_t count = 0;
  const char* const data = content.data();
  const size_t size = content.size();
  for (size_t i = 0; i < size; ++i) count += data[i] == '\n';
  return count;
}

}  // namespace

uint64_t countLines(std::string_view content) {
  if (content.empty()) return 0;
  const uint64_t breaks = countLineFeeds(content);
  return content.back() == '\n' ? breaks : breaks + 1;
}

ULONG vectorLength(std::string_view content) {
  const uint64_t lines = countLines(content);
  if (lines > std::numeric_limits<ULONG>::max()) _com_issue_error(E_INVALIDARG);
  return static_cast<ULONG>(lines);
}

}  // namespace streamkit
