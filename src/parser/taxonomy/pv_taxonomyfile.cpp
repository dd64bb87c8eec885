#include "taxonomy/pv_taxonomyfile.h"

#include <algorithm>
#include "core/pv_save_guard.h"
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/http/url_masking.h"
#include "core/pv_config_file_errors.h"
#include "chemistry/pv_record_file.h"
#include "core/pv_filesource.h"
#include "core/pv_open_config_file.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

constexpr const char* kDefaultFileName = "../config/taxonomy";
constexpr const char* kStatusPage = "<BODY><H1>Parvex search status page</H1>";
constexpr int kLineCapacity = 1023;  // 1022 characters and the terminating NUL
constexpr std::size_t kMaxIdLength = 63;

bool isCommentOrBlank(const char* line) { return line[0] == '#' || isBlankLine(line); }

bool endsRecord(const char* line) { return line[0] == '*' || std::strncmp(line, "end", 3) == 0; }

// An id as sscanf "%d" reads it: an optional sign and digits, anything after them ignored.
// False when the text does not begin with a number or the number does not fit 32 bits.
bool readId(const std::string& item, int32_t& id) {
  const char* text = item.c_str();
  std::size_t digitsAt = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (text[digitsAt] < '0' || text[digitsAt] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  id = static_cast<int32_t>(value);
  return true;
}

std::string titleOf(const char* titleLine) {
  std::string title(titleLine + 6);
  const std::size_t last = title.find_last_not_of(" \t\r\n");
  title.erase(last == std::string::npos ? 0 : last + 1);
  return title;
}

bool equalNoCase(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  return a.size() == length && compareStartNoCase(a.c_str(), b, static_cast<unsigned>(length)) == 0;
}

}  // namespace

pv_taxonomyfile::pv_taxonomyfile() : fileName_(kDefaultFileName) {}

pv_taxonomyfile::pv_taxonomyfile(const char* fileName, const pv_connection_settings* settings)
    : fileName_(fileName == nullptr ? std::string() : std::string(fileName)) {
  if (settings != nullptr) connectionSettings_.copyFrom(settings);
  read_file();
}

pv_taxonomyfile::pv_taxonomyfile(const pv_taxonomyfile& src) : pv_errors() { copyFrom(&src); }

pv_taxonomyfile& pv_taxonomyfile::operator=(const pv_taxonomyfile& src) {
  copyFrom(&src);
  return *this;
}

pv_taxonomyfile::~pv_taxonomyfile() { clearEntries(); }

void pv_taxonomyfile::copyFrom(const pv_taxonomyfile* src) {
  if (src == nullptr || src == this) return;
  clearAllErrors();
  clearEntries();
  commentBlocks_.clear();
  fileName_ = src->fileName_;
  commentBlocks_ = src->commentBlocks_;
  for (const pv_taxonomychoice* entry : src->entries_) entries_.push_back(new pv_taxonomychoice(*entry));
  connectionSettings_.copyFrom(&src->connectionSettings_);
  readWhole_ = src->readWhole_;
  asRead_ = src->asRead_;
}

void pv_taxonomyfile::defaultValues() {
  clearAllErrors();
  clearEntries();
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  commentBlocks_.clear();
  readWhole_ = true;
  asRead_ = pv_file_stamp();
}

bool pv_taxonomyfile::read_file() {
  defaultValues();
  readWhole_ = false;  // until the source has been read to its end
  pv_filesource source(&errs_, &connectionSettings_);
  asRead_ = pv_file_stamp::of(fileName_);
  if (!source.open(fileName_.c_str(), pv_filesource::KIND_TAXONOMY, false)) return false;
  readWhole_ = readFrom(source) && source.isReadWhole();
  return isValid();
}

bool pv_taxonomyfile::read_buffer(const char* text) {
  defaultValues();
  readWhole_ = false;  // until the text has been read to its end
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length > static_cast<std::size_t>(INT32_MAX)) return false;
  // No text (or one that begins with a NUL byte) is a list of no choice; it is not the file
  // it stands for, so it is not saved over that file (readWhole_ stays false).
  if (length == 0) return true;
  pv_filesource source(&errs_, nullptr);
  if (!source.readBuffer(text, static_cast<int>(length))) return isValid();
  readWhole_ = readFrom(source) && source.isReadWhole();
  return isValid();
}

bool pv_taxonomyfile::nextLine(pv_filesource& source, char* buffer, int capacity, char** start) {
  return source.getLine(buffer, capacity, nullptr, start);
}

bool pv_taxonomyfile::readFrom(pv_filesource& source) {
  char buffer[kLineCapacity];
  char* line = buffer;
  std::string block;
  while (nextLine(source, buffer, kLineCapacity, &line)) {
    if (std::strncmp(line, kStatusPage, std::strlen(kStatusPage)) == 0) {
      errs_.setError(2307);
      return false;
    }
    if (isCommentOrBlank(line)) {
      appendKeptLine(block, line);
      continue;
    }
    commentBlocks_.push_back(block);
    block.clear();
    if (compareStartNoCase(line, "Title:", 6) != 0) {
      errs_.setError(2817, fileName_.c_str(), line);
      return false;
    }
    if (!source.countEntry() || !readRecord(source, buffer, kLineCapacity, std::string(line).c_str())) return false;
  }
  if (!block.empty()) commentBlocks_.push_back(block);
  // An answer of only blank or comment lines reads as a list of no choice, but it is not the
  // file it stands for: it is not saved over that file.
  return !(entries_.empty() && source.isReply());
}

bool pv_taxonomyfile::readRecord(pv_filesource& source, char* buffer, int capacity, const char* titleLine) {
  pv_taxonomychoice choice;
  choice.appendText(titleLine, false);
  choice.title_ = titleOf(titleLine);
  std::string lastLine(titleLine);
  char* line = buffer;
  while (nextLine(source, buffer, capacity, &line)) {
    lastLine = line;
    if (endsRecord(line)) {
      entries_.push_back(new pv_taxonomychoice(choice));
      return true;
    }
    choice.appendText(line, false);
    if (isCommentOrBlank(line)) continue;
    if (compareStartNoCase(line, "Include:", 8) == 0) {
      readIdList(choice, line, true);
    } else if (compareStartNoCase(line, "Exclude:", 8) == 0) {
      readIdList(choice, line, false);
    } else {
      errs_.setError(2820, fileName_.c_str(), line);
      return false;
    }
  }
  errs_.setError(2820, fileName_.c_str(), lastLine.c_str());
  return false;
}

void pv_taxonomyfile::readIdList(pv_taxonomychoice& choice, const char* line, bool include) {
  std::vector<int32_t>& ids = include ? choice.include_ : choice.exclude_;
  const char* item = line + 8;  // past "Include:" or "Exclude:"
  while (true) {
    while (*item == ' ' || *item == '\t') ++item;
    const char* comma = std::strchr(item, ',');
    const std::size_t length = comma != nullptr ? static_cast<std::size_t>(comma - item) : std::strlen(item);
    if (length == 0) return;
    int32_t id = 0;
    if (length > kMaxIdLength || !readId(std::string(item, length), id)) {
      errs_.setError(2819, fileName_.c_str(), line);
      return;
    }
    ids.push_back(id);
    if (comma == nullptr) return;
    item = comma + 1;
  }
}

bool pv_taxonomyfile::save_file() {
  clearAllErrors();
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  if (!readWhole_) {
    errs_.setError(PV_ERR_SAVE_NOT_READ_WHOLE, plat::http::maskUrlSecrets(fileName_).c_str());
    return false;
  }
  const pv_save_guard guard(fileName_, asRead_, errs_);
  if (!guard.allowed()) return false;
  FILE* file = openConfigFile(fileName_.c_str(), "w", &errs_, guard.saveRules());
  if (file == nullptr) return false;
  const std::size_t positions = std::max(commentBlocks_.size(), entries_.size());
  for (std::size_t i = 0; i < positions; ++i) {
    if (i < commentBlocks_.size()) std::fputs(commentBlocks_[i].c_str(), file);
    if (i < entries_.size()) std::fputs(recordText(*entries_[i]).c_str(), file);
  }
  const bool writeFailed = errs_.anyIoErrors(file);
  const bool closeFailed = std::fclose(file) != 0;
  if (writeFailed || closeFailed) {
    errs_.setErrorPlusErrno(264, fileName_.c_str());
    return false;
  }
  asRead_ = guard.written();
  return true;
}

std::string pv_taxonomyfile::getFileName() const { return fileName_; }

void pv_taxonomyfile::setFileName(const char* name) { fileName_ = name == nullptr ? std::string() : std::string(name); }

pv_connection_settings pv_taxonomyfile::getConnectionSettings() const { return connectionSettings_; }

void pv_taxonomyfile::setConnectionSettings(const pv_connection_settings& settings) {
  connectionSettings_.copyFrom(&settings);
}

int pv_taxonomyfile::getNumberOfEntries() const { return static_cast<int>(entries_.size()); }

const pv_taxonomychoice* pv_taxonomyfile::getEntryByNumber(int index) const {
  return entries_[static_cast<std::size_t>(index)];
}

const pv_taxonomychoice* pv_taxonomyfile::getEntryByName(const char* title) const {
  if (title == nullptr) return nullptr;
  for (const pv_taxonomychoice* entry : entries_) {
    if (equalNoCase(entry->title_, title)) return entry;
  }
  return nullptr;
}

// The lines of `entry` as a save writes them, read as a file: the choice must come back whole
// and without a finding, with the same title and taxonomies, and its lines (comment lines
// before its title go to the comment block before it) must make the same text again.
bool pv_taxonomyfile::readsBack(const pv_taxonomychoice& entry) {
  const std::string written = recordText(entry);
  pv_taxonomyfile scratch;
  if (!scratch.read_buffer(written.c_str()) || !scratch.readWhole_ || scratch.entries_.size() != 1) return false;
  const pv_taxonomychoice& read = *scratch.entries_[0];
  std::string again;
  for (const std::string& block : scratch.commentBlocks_) again += block;
  return read.title_ == entry.title_ && read.include_ == entry.include_ && read.exclude_ == entry.exclude_ &&
         again + recordText(read) == written;
}

bool pv_taxonomyfile::appendEntry(const pv_taxonomychoice* entry) {
  if (entry == nullptr || !readsBack(*entry)) return false;
  entries_.push_back(new pv_taxonomychoice(*entry));
  return true;
}

void pv_taxonomyfile::clearEntries() {
  for (pv_taxonomychoice* entry : entries_) delete entry;
  entries_.clear();
}

}  // namespace halvorn
