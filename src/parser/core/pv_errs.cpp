/*
 * Keeps recorded errors in four parallel vectors, one slot per entry, and can append each
 * recording to a log file. The setError overloads look the code up in the error table, drop what
 * the logging level shuts out, format the text and hand it to _setError, which stores the entry
 * first and then tries the log line. When that line cannot be written, a 271 entry is inserted
 * without passing through _setError, so a failing log cannot set off another attempt. Code that
 * changes the vectors must keep all four at the same length.
 */
#include "core/pv_errs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/pv_error_table.h"
#include "platform/file/write_open.h"

namespace halvorn {
namespace {

constexpr std::size_t kMessageBufferSize = 2048;  // texts keep at most 2047 characters

// Uses up `args`, so the caller may only end it afterwards. A 3000-character text comes back as
// its first 2047 characters; a formatting failure gives an empty text, and the entry is then still
// recorded with its code and severity.
std::string formatMessage(const char* format, va_list args) {
  char buffer[kMessageBufferSize];
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (written < 0) return std::string();
  return std::string(buffer);
}

// Joining can outgrow the limit although the first part was already cut: 2047 characters plus the
// system's text are brought back to 2047 here.
std::string cutToBuffer(std::string text) {
  if (text.size() >= kMessageBufferSize) text.resize(kMessageBufferSize - 1);
  return text;
}

// The operating system's description of `errorNumber`, line breaks turned into blanks.
std::string systemErrorText(int errorNumber) {
  char buffer[512];
  // The returned pointer must be used, not the buffer: this form of strerror_r may return a fixed
  // string and leave the buffer untouched.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  if (text == nullptr || *text == '\0') return "(Error: " + std::to_string(errorNumber) + ")";
  std::string result(text);
  for (char& c : result) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return result;
}

// The local time in the 24-character form "Sat Dec 12 19:04:45 2026", in English whatever
// the locale.
std::string logDate() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  // "%3d" supplies the blank before the day and pads it, so the fifth gives "Dec  5" and the
  // length stays the same. The remainders keep the indexes inside the two name tables.
  std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                1900 + local.tm_year);
  return buffer;
}

// A CGI web server passes the client's address in REMOTE_ADDR; a run without that variable is
// logged as localhost.
std::string clientAddress() {
  const char* address = std::getenv("REMOTE_ADDR");
  return address != nullptr ? address : "localhost";
}

// A log entry is one line of quoted fields: line breaks inside a field become blanks and
// double quotes become single quotes, so that a text from a request cannot add or split
// lines or fields.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
    if (c == '"') c = '\'';
  }
  return text;
}

}  // namespace

pv_errs::pv_errs() = default;
pv_errs::pv_errs(const pv_errs& other) = default;
pv_errs& pv_errs::operator=(const pv_errs& other) = default;
pv_errs::~pv_errs() = default;

// Returns the row's position in the table, not its code. The closing row ends the scan before it
// is compared, so looking up -1 finds nothing.
int pv_errs::_lookUpError(int code) const {
  const pv_error_row* table = pv_errorTable();
  for (int position = 0; table[position].code != -1; ++position) {
    if (table[position].code == code) return position;
  }
  return -1;
}

// An empty session name and user id -1 fill the log columns here. The arguments must match the
// row's format in type and order, since the ellipsis lets no compiler check them against the
// table.
void pv_errs::setError(int code, ...) {
  va_list args;
  va_start(args, code);
  recordFromTable(code, std::string(), -1, args);
  va_end(args);
}

void pv_errs::setError(const std::string& sessionName, int userId, int code, ...) {
  va_list args;
  va_start(args, code);
  recordFromTable(code, sessionName, userId, args);
  va_end(args);
}

void pv_errs::recordFromTable(int code, const std::string& sessionName, int userId, va_list args) {
  const int position = _lookUpError(code);
  if (position < 0) return;
  const pv_error_row& row = pv_errorTable()[position];
  const auto severity = static_cast<msg_sev>(row.severity);
  // Larger numbers are less serious: at the default level 2 a row of severity 3 is dropped here,
  // before any formatting, while severities 1 and 2 go on.
  if (severity > loggingLevel_) return;
  _setError(code, formatMessage(row.format, args), severity, sessionName, userId);
}

void pv_errs::setErrorPlusErrno(int code, ...) {
  // Taken before anything else, because the lookup and the formatting may change errno.
  const int errorNumber = errno;
  const int position = _lookUpError(code);
  if (position < 0) return;
  const pv_error_row& row = pv_errorTable()[position];
  va_list args;
  va_start(args, code);
  const std::string message = formatMessage(row.format, args);
  va_end(args);
  const std::string text =
      cutToBuffer(message + ". OS returned the following error: " + systemErrorText(errorNumber));
  // With no level test above, the entry is stored in any case; _setError still keeps it out of the
  // log when its severity is greater than the level.
  _setError(code, text, static_cast<msg_sev>(row.severity), std::string(), -1);
}

void pv_errs::pushEntry(int code, const std::string& message, msg_sev severity) {
  const std::size_t count = codes_.size();
  // Two entries of a code are kept before combining starts: of four recordings in a row, the first
  // two become entries and the other two raise the second one's count to 2. Only codes are
  // compared, so the text of a combined recording does not reach the list.
  if (combineRepeats_ && count >= 2 && codes_[count - 1] == code && codes_[count - 2] == code) {
    ++repeats_[count - 1];
  } else {
    codes_.push_back(code);
    messages_.push_back(message);
    severities_.push_back(severity);
    repeats_.push_back(0);
  }
}

void pv_errs::_setError(int code, const std::string& message, msg_sev severity, const std::string& sessionName,
                        int userId) {
  // Storing comes first because recordBesideLast needs a last entry to work beside. A recording
  // that was combined still gets its own log line, since the test below looks only at the file and
  // the level.
  pushEntry(code, message, severity);
  if (loggingFile_.empty() || severity > loggingLevel_) return;
  bool notRegular = false;
  if (writeLogLine(code, message, severity, sessionName, userId, notRegular)) return;
  // Read at once, while it still describes the failed write.
  const int errorNumber = errno;
  const int position = _lookUpError(271);
  if (position < 0) return;
  const pv_error_row& row = pv_errorTable()[position];
  char text[kMessageBufferSize];
  // The format of row 271 must take an int and then a string: the code whose line failed and the
  // log's name.
  std::snprintf(text, sizeof text, row.format, code, loggingFile_.c_str());
  // refusalReason gives a text here, because notRegular was set by the same question about the
  // same errno.
  const std::string why = notRegular ? plat::file::refusalReason(errorNumber) : systemErrorText(errorNumber);
  recordBesideLast(271, cutToBuffer(std::string(text) + ". OS returned the following error: " + why),
                   static_cast<msg_sev>(row.severity));
}

void pv_errs::recordBesideLast(int code, const std::string& message, msg_sev severity) {
  // The entry of the error being handled stays the last one: the caller's code is what the
  // caller's caller asks for (getLastError), not the trouble met while recording it.
  const std::size_t last = codes_.size() - 1;
  if (last >= 1 && codes_[last - 1] == code && messages_[last - 1] == message) {
    ++repeats_[last - 1];
    return;
  }
  // With entries A and B and B's line failing, last is 1, and inserting at 1 leaves A, 271, B. On
  // a list of one entry the insertion is at the front.
  codes_.insert(codes_.begin() + static_cast<std::ptrdiff_t>(last), code);
  messages_.insert(messages_.begin() + static_cast<std::ptrdiff_t>(last), message);
  severities_.insert(severities_.begin() + static_cast<std::ptrdiff_t>(last), severity);
  repeats_.insert(repeats_.begin() + static_cast<std::ptrdiff_t>(last), 0);
}

bool pv_errs::writeLogLine(int code, const std::string& message, msg_sev severity,
                           const std::string& sessionName, int userId, bool& notRegular) const {
  // The log is written in place: only a regular file of one name, never through a symbolic
  // link (a link put in its place must not make the writer append to, or give away, a file
  // elsewhere), and a named pipe must not keep it waiting.
  bool created = false;
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT;
  const int fd = loggingFolder_ != nullptr
                     ? plat::file::openForWriting(*loggingFolder_, loggingName_, kFlags, loggingFileMode_, true,
                                                  &created)
                     : plat::file::openForWriting(loggingFile_, kFlags, loggingFileMode_, true,
                                                  plat::file::LinkAtPath::refuse, &created);
  notRegular = fd < 0 && plat::file::refusalReason(errno) != nullptr;
  if (fd < 0) return false;
  // The descriptor still belongs to this method and is used by fdopen next, so the callback must
  // not close it.
  if (created && onLogFileCreated_) onLogFileCreated_(fd);
  const bool existed = !created;
  FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) {
    // A failed fdopen leaves the descriptor open, so it is closed here; close may change errno,
    // which the caller reads.
    const int errorNumber = errno;
    ::close(fd);
    errno = errorNumber;
    return false;
  }
  // Only a file made by this very call gets the heading; one that was already there, even if
  // empty, gets just the line.
  if (!existed) std::fputs("Date, IP_address, Error_number, Severity, session_name, user_id, message\n", file);
  std::fprintf(file, "\"%s\",\"%s\",%d,%d,\"%s\",%d,\"%s\"\n", logDate().c_str(), oneLine(clientAddress()).c_str(),
               code, static_cast<int>(severity), oneLine(sessionName).c_str(), userId, oneLine(message).c_str());
  // The stream may hold the line back until fclose, so both the error flag and the result of
  // closing count. An earlier failure's errno is put back after fclose; if only fclose failed, its
  // own errno stands. Closing the stream also closes the descriptor.
  const bool written = std::ferror(file) == 0;
  const int errorNumber = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) errno = errorNumber;
  return written && closed;
}

// Severities come over unchanged, so an appended error entry makes this list invalid too, whatever
// its logging level.
void pv_errs::appendErrors(const pv_errs& other) {
  codes_.insert(codes_.end(), other.codes_.begin(), other.codes_.end());
  messages_.insert(messages_.end(), other.messages_.begin(), other.messages_.end());
  severities_.insert(severities_.end(), other.severities_.begin(), other.severities_.end());
  repeats_.insert(repeats_.end(), other.repeats_.begin(), other.repeats_.end());
}

// Entries that are taken keep their order and their repeat counts.
void pv_errs::appendErrors(const pv_errs& other, const std::function<bool(int code)>& which) {
  for (std::size_t i = 0; i < other.codes_.size(); ++i) {
    if (!which(other.codes_[i])) continue;
    codes_.push_back(other.codes_[i]);
    messages_.push_back(other.messages_[i]);
    severities_.push_back(other.severities_[i]);
    repeats_.push_back(other.repeats_[i]);
  }
}

void pv_errs::clearAllErrors() {
  codes_.clear();
  messages_.clear();
  severities_.clear();
  repeats_.clear();
}

int pv_errs::getNumberOfErrors() const { return static_cast<int>(codes_.size()); }

// Turns the public index into a vector position, or -1 for no entry. With three entries, 1 gives
// 0, both 3 and -1 give 2, and 0 or 4 gives -1.
int pv_errs::entryPosition(int index) const {
  const int count = getNumberOfErrors();
  if (index == -1) return count > 0 ? count - 1 : -1;
  if (index < 1 || index > count) return -1;
  return index - 1;
}

int pv_errs::getErrorNumber(int index) const {
  const int position = entryPosition(index);
  return position < 0 ? 0 : codes_[position];
}

int pv_errs::getLastError() const { return getErrorNumber(-1); }

std::string pv_errs::getErrorString(int index) const {
  const int position = entryPosition(index);
  if (position < 0) return std::string();
  if (repeats_[position] <= 0) return messages_[position];
  // The count holds only the further recordings, hence the + 1: a count of 2 reads "repeated 3
  // times".
  return messages_[position] + " (Error repeated " + std::to_string(repeats_[position] + 1) + " times)";
}

std::string pv_errs::getLastErrorString() const { return getErrorString(-1); }

pv_errs::msg_sev pv_errs::getErrorSeverity(int index) const {
  const int position = entryPosition(index);
  return position < 0 ? sev_warning : severities_[position];
}

int pv_errs::getErrorRepeats(int index) const {
  const int position = entryPosition(index);
  return position < 0 ? 0 : repeats_[position];
}

// An empty list is valid, and entries of severity 2 or more do not change that.
bool pv_errs::isValid() const {
  for (msg_sev severity : severities_) {
    if (severity == sev_error) return false;
  }
  return true;
}

// Opens nothing: a name that cannot be written shows up only with the first line, as a 271 entry.
// An empty name turns logging off, while the level goes on filtering entries.
void pv_errs::setLoggingFile(const std::string& fileName, msg_sev level, mode_t newFileMode,
                             std::function<void(int fd)> onCreate) {
  loggingFile_ = fileName;
  loggingFolder_.reset();
  loggingName_.clear();
  loggingLevel_ = level;
  loggingFileMode_ = newFileMode;
  onLogFileCreated_ = std::move(onCreate);
}

void pv_errs::setLoggingFileIn(std::shared_ptr<const plat::file::Folder> folder, const std::string& name,
                               const std::string& shownName, msg_sev level, mode_t newFileMode,
                               std::function<void(int fd)> onCreate) {
  // Must come first, because it clears the folder and plain name set below. The shown name must
  // not be empty, since _setError takes an empty loggingFile_ to mean no logging.
  setLoggingFile(shownName, level, newFileMode, std::move(onCreate));
  loggingFolder_ = std::move(folder);
  loggingName_ = name;
}

// One level governs both the list and the log; entries already stored are not filtered again.
void pv_errs::setLoggingLevel(msg_sev level) { loggingLevel_ = level; }
pv_errs::msg_sev pv_errs::getLoggingLevel() const { return loggingLevel_; }
void pv_errs::setCombineRepeats(bool combine) { combineRepeats_ = combine; }
bool pv_errs::getCombineRepeats() const { return combineRepeats_; }

bool pv_errs::anyIoErrors(FILE* stream) const { return stream != nullptr && std::ferror(stream) != 0; }

}  // namespace halvorn
