/*
 * Reads a peak list file in blocks, cuts the blocks into lines and turns each line into at most
 * one peak. The peaks gather in a local list and reach the caller's list only after the whole read
 * has passed its checks, so a cancelled, failed or oversized read leaves that list as it was.
 * Cancellation is looked at once per block.
 */
#include "job/text_peak_list_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <vector>

#include "job/job_result_codes.h"
#include "app/leading_number.h"
#include "app/wizard_text.h"
#include "pal/regular_file.h"
#include "pal/utf8_lenient.h"

namespace wizard {

namespace {

// Reading stops once the count passes this, so a huge file is never read whole.
constexpr std::size_t kReadLimit = 1100;
constexpr std::size_t kBlockBytes = 64 * 1024;

// White space controls such as tab, CR and LF pass, and so do bytes of 128 and above, so UTF-8
// text is accepted. An empty range counts as text.
bool isText(const char* bytes, std::size_t count) {
  for (std::size_t at = 0; at < count; ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 32 && !std::isspace(byte)) return false;
  }
  return true;
}

// Owns the file descriptor, so every early return of read() closes it. Copying is barred because
// two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The next block of the file: its size, 0 at the end, -1 on a failed read.
long readBlock(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    // A read interrupted by a signal is repeated; other errors go back to the caller as -1.
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

}  // namespace

bool TextPeakListReader::readLine(const std::string& line, SearchPeakList& peaks) {
  if (line.size() > kMaxLineBytes) return false;
  std::size_t length = 0;
  while (length < line.size() && (std::isdigit(static_cast<unsigned char>(line[length])) || line[length] == '.')) {
    ++length;
  }
  if (length == 0) return false;
  const double mhPlus = leadingDouble(line.substr(0, length));
  // For "1234.5 678" length is 6: the mass is 1234.5, index 6 is the separator, whatever character
  // it is, and the area is read from index 7.
  const double area = length + 1 < line.size() ? leadingDouble(line.substr(length + 1)) : 0.0;
  // Digits and dots that form no mass ("...", "0") hold no peak: never sent as 0.
  if (!std::isfinite(mhPlus) || mhPlus <= 0.0 || !std::isfinite(area)) return false;
  peaks.appendPeak(mhPlus, area);
  return true;
}

RequestResult TextPeakListReader::read(const std::string& path, SearchPeakList& peaks, ApplicationLog* log,
                                       const std::atomic<bool>* cancel) {
  const Descriptor file(PAL::openRegularFile(path));
  if (file.get() < 0) {
    if (log != nullptr) log->addNaming(kLogError, PAL::openFailureText(errno) + L": " + PAL::fileNameToWide(path));
    return WIZ_E_CANNOT_OPEN;
  }
  std::vector<char> block(kBlockBytes);
  SearchPeakList read;
  std::string line;
  bool overlong = false;  // the line under way is too long to hold a peak: skipped to its end
  std::size_t skipped = 0;  // lines too long to hold a peak
  const auto endLine = [&] {
    // Drops the CR of a CR LF line end before the length is measured.
    if (!overlong && !line.empty() && line.back() == '\r') line.pop_back();
    if (overlong || line.size() > kMaxLineBytes) {
      ++skipped;
    } else {
      readLine(line, read);
    }
    line.clear();
    overlong = false;
  };
  bool probed = false;
  // The limit lies above kMaxPeaks, so stopping early still leaves more than 1000 peaks and ends
  // in the error below, not in a shortened list.
  while (read.peaks().size() <= kReadLimit) {
    if (cancel != nullptr && cancel->load()) return kCancelled;
    const long got = readBlock(file.get(), block.data(), block.size());
    if (got < 0) return WIZ_E_CANNOT_OPEN;
    if (!probed && !isText(block.data(), std::min<std::size_t>(static_cast<std::size_t>(got), kProbeBytes))) {
      return WIZ_E_CANNOT_OPEN;
    }
    probed = true;
    const bool end = got == 0;
    for (long at = 0; at < got && read.peaks().size() <= kReadLimit; ++at) {
      const char byte = block[static_cast<std::size_t>(at)];
      if (byte != '\n') {
        if (!overlong) line.push_back(byte);
        // One byte beyond the maximum is let through, since it may be the CR that endLine removes:
        // 4096 bytes plus CR is still a valid line, while the 4098th byte marks it overlong.
        if (line.size() > kMaxLineBytes + 1) {
          overlong = true;
          line.clear();
        }
        continue;
      }
      endLine();
    }
    if (end) {
      // The last line may lack a line feed. An overlong one has already been emptied, so its flag
      // has to be tested too.
      if (overlong || !line.empty()) endLine();
      break;
    }
  }
  if (skipped > 0 && log != nullptr) {
    log->addNaming(kLogWarning, fillPlaceholders(L"%d lines longer than %d bytes skipped: %s",
                                                 {std::to_wstring(skipped), std::to_wstring(kMaxLineBytes),
                                                  PAL::fileNameToWide(path)}));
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
