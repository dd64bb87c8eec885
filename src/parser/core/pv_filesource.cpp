/*
 * Hands out text line by line from a regular file, a fetched answer or a memory buffer. open and
 * readBuffer both begin with close, which resets the reading state; nextChar and peekChar then
 * hide from getLine whether the text comes from a stream or from text_. Only fetched text is held
 * to a deadline, a stop request and an entry limit: getLine checks the first two, and the caller
 * must report entries through countEntry for the third. Once failed_ is set, reading stays stopped
 * until the next close, and stopReason_ tells why even without an error list.
 */
#include "core/pv_filesource.h"

#include <cstring>
#include <string>

#include "platform/http/url_masking.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_http_client.h"
#include "core/pv_regular_file.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

// How many lines of a fetched file are read between two looks at the stop request and the
// clock: a few microseconds of reading, so a stop is seen at once.
constexpr int kLinesPerCheck = 64;

// The size test keeps the pointer from starting before the name. No dot is asked for, only the
// last three letters.
bool endsInXml(const std::string& name) {
  return name.size() >= 3 && compareStartNoCase(name.c_str() + name.size() - 3, "xml", 3) == 0;
}

}  // namespace

// The error list is borrowed: it is never deleted here and must outlive this object. It may be
// null, but fetch then refuses to run.
pv_filesource::pv_filesource(pv_errs* errs, const pv_connection_settings* settings) : errs_(errs) {
  if (settings != nullptr) settings_.copyFrom(settings);
}

pv_filesource::~pv_filesource() { close(); }

void pv_filesource::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  // Swapping with an empty string releases the memory of a large answer, which clear() need not
  // do.
  std::string().swap(text_);
  textPos_ = 0;
  fromText_ = false;
  failed_ = false;
  readWhole_ = true;
  stopReason_.clearAllErrors();
  lineNumber_ = 0;
  fetched_ = false;
  linesSinceCheck_ = 0;
  entries_ = 0;
}

// Gives 0 for null or a name of up to three characters, 1 for a file, 2 for an XML file, 3 for a
// URL and 4 for a URL ending in xml. So "mods.xml" gives 2 and "mods" gives 1. The colon is part
// of the test, so a file called "httpdata" stays a file.
int pv_filesource::getSourceType(const char* name) {
  if (name == nullptr || std::strlen(name) <= 3) return 0;
  const std::string text(name);
  const bool url = compareStartNoCase(name, "http:", 5) == 0 || compareStartNoCase(name, "https:", 6) == 0;
  if (url) return endsInXml(text) ? 4 : 3;
  return endsInXml(text) ? 2 : 1;
}

bool pv_filesource::open(const char* name, int kind, bool substitutions) {
  close();
  name_ = name == nullptr ? std::string() : std::string(name);
  const int type = getSourceType(name);
  if (type == 3 || type == 4) return fetch(name_, kind, substitutions);

  // Only a regular file: a named pipe or a device would keep the reader waiting for good.
  file_ = openRegularFileStream(name_, errs_);
  return file_ != nullptr;
}

bool pv_filesource::fetch(const std::string& name, int kind, bool substitutions) {
  // The switch below has no default, so a kind outside the range is turned away here.
  if (errs_ == nullptr || kind < KIND_URL || kind > KIND_TAXONOMY) return false;
  // The clock starts before the request, so time spent fetching leaves less for reading the lines.
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.getRequestTimeLimit());
  pv_http_client client(errs_, &settings_);
  const char* address = name.c_str();
  bool fetched = false;
  switch (kind) {
    case KIND_URL: fetched = client.getURL(address); break;
    case KIND_PARVEX_DAT: fetched = client.getParvexDat(address); break;
    case KIND_ENZYMES: fetched = client.getEnzymes(address); break;
    case KIND_FRAGMENTATION_RULES: fetched = client.getFragmentationRules(address); break;
    case KIND_MASSES: fetched = client.getMasses(address); break;
    case KIND_MOD_FILE: fetched = client.getModFile(address, substitutions); break;
    case KIND_UNIMOD_XML: fetched = client.getUnimodXml(address); break;
    case KIND_TAXONOMY: fetched = client.getTaxonomy(address); break;
  }
  if (!fetched) return false;
  // Kept whole: a NUL byte in the answer is found and reported by getLine.
  text_ = client.getResult();
  fromText_ = true;
  fetched_ = true;
  return true;
}

void pv_filesource::stopReading(const std::string& why) {
  failed_ = true;
  readWhole_ = false;
  const std::string shownName = plat::http::maskUrlSecrets(name_);
  // Written to both lists, so that stopReason_ can be asked separately from whatever else the
  // shared list holds. The line number is that of the last line handed out.
  stopReason_.setError(PV_ERR_READ_STOPPED, shownName.c_str(), lineNumber_, why.c_str());
  if (errs_ != nullptr) errs_->setError(PV_ERR_READ_STOPPED, shownName.c_str(), lineNumber_, why.c_str());
}

bool pv_filesource::withinBounds() {
  // Calls 1 to 63 return here and the 64th goes on to the checks, then counting starts again.
  // Files and buffers are never checked.
  if (!fetched_ || ++linesSinceCheck_ < kLinesPerCheck) return true;
  linesSinceCheck_ = 0;
  const std::function<bool()>& stopRequested = settings_.getStopRequested();
  if (stopRequested && stopRequested()) {
    stopReading("request cancelled");
    return false;
  }
  if (std::chrono::steady_clock::now() >= deadline_) {
    stopReading("time limit of " + std::to_string(settings_.getRequestTimeLimit()) + " seconds passed");
    return false;
  }
  return true;
}

bool pv_filesource::countEntry() {
  if (failed_) return false;
  if (!fetched_) return true;
  const int32_t bound = settings_.getMaxEntries();
  // With a bound of 1000, the 1000th entry passes and the 1001st stops the reading.
  if (++entries_ <= bound) return true;
  stopReading("more than " + std::to_string(bound) + " entries");
  return false;
}

bool pv_filesource::readBuffer(const char* buffer, int length) {
  close();
  name_ = "buffer";
  if (buffer == nullptr || length <= 0) return false;
  // The text ends at the first NUL, so "abc", NUL, "def" with length 7 keeps only "abc".
  const char* end = static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(length)));
  text_.assign(buffer, end != nullptr ? end : buffer + length);
  fromText_ = true;
  return true;
}

int pv_filesource::nextChar() {
  // The cast keeps a byte of 255 from turning negative and being taken for EOF.
  if (fromText_) return textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_++]) : EOF;
  return file_ != nullptr ? std::getc(file_) : EOF;
}

int pv_filesource::peekChar() {
  if (fromText_) return textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_]) : EOF;
  if (file_ == nullptr) return EOF;
  const int c = std::getc(file_);
  if (c != EOF) std::ungetc(c, file_);
  return c;
}

bool pv_filesource::getLine(char* buffer, int capacity, int* length, char** start) {
  if (start != nullptr) *start = buffer;
  if (buffer == nullptr || capacity < 1) return false;
  buffer[0] = '\0';
  if (failed_ || (!fromText_ && file_ == nullptr)) return false;
  if (!withinBounds()) return false;

  const int room = capacity - 1;
  int stored = 0;
  bool consumedAny = false;
  bool cut = false;
  bool nul = false;
  while (true) {
    // With a capacity of 10, nine characters fit. If a line break or the end follows the ninth,
    // the line is complete, and the break is consumed so that it does not show up as an empty line
    // next time; anything else means a cut.
    if (stored == room) {
      const int next = peekChar();
      if (next == '\n') {
        nextChar();
        consumedAny = true;
      } else if (next != EOF) {
        cut = true;
      }
      break;
    }
    const int c = nextChar();
    if (c == EOF) break;
    consumedAny = true;
    if (c == '\n') break;
    if (c == '\0') {
      nul = true;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = '\0';
  // Nothing consumed means the end of the source, whereas an empty line has consumed its break. A
  // cut without consumption happens when the capacity is 1.
  if (!consumedAny && !cut) return false;
  ++lineNumber_;
  if (cut || nul) {
    // The rest of the source is not read: its reader's file must not be saved over.
    failed_ = true;
    readWhole_ = false;
    const std::string shownName = plat::http::maskUrlSecrets(name_);
    // These formats take the line number first, unlike that of PV_ERR_READ_STOPPED.
    if (cut) stopReason_.setError(PV_ERR_LINE_TOO_LONG, lineNumber_, shownName.c_str(), room);
    if (nul) stopReason_.setError(PV_ERR_NUL_BYTE, lineNumber_, shownName.c_str());
    if (errs_ != nullptr && cut) errs_->setError(PV_ERR_LINE_TOO_LONG, lineNumber_, shownName.c_str(), room);
    if (errs_ != nullptr && nul) errs_->setError(PV_ERR_NUL_BYTE, lineNumber_, shownName.c_str());
  }

  char* text = buffer;
  while (*text == ' ' || *text == '\t') ++text;
  if (start != nullptr) *start = text;
  if (length != nullptr) *length = stored;
  if (stored > 0 && buffer[stored - 1] == '\r') buffer[stored - 1] = '\0';
  // A cut line is still handed over as a success; only the next call returns false. Callers need
  // isReadWhole to tell that from the ordinary end.
  return true;
}

bool pv_filesource::isReadWhole() const { return readWhole_; }

// True after readBuffer as well as after a fetch.
bool pv_filesource::isReply() const { return fromText_; }

const pv_errs& pv_filesource::stopReason() const { return stopReason_; }

}  // namespace halvorn
