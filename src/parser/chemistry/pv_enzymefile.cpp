#include "chemistry/pv_enzymefile.h"

#include <array>
#include "core/pv_save_guard.h"
#include <cstdint>
#include <cstring>

#include "core/pv_filesource.h"
#include "core/pv_line_scanner.h"
#include "chemistry/pv_record_file.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

constexpr const char* kDefaultFileName = "../config/enzymes";
constexpr const char* kStatusPage = "<BODY><H1>Parvex search status page</H1>";
constexpr int kLineCapacity = 511;  // 510 characters and the terminating NUL
constexpr int kPositions = 5;       // cutter indexes 0 to 4 of a record
// What a reply without any enzyme shows in place of the title line 1281 expected.
constexpr const char* kNoRecord = "the end of the text";

bool startsNoCase(const char* line, const char* key) {
  return compareStartNoCase(line, key, static_cast<unsigned>(std::strlen(key))) == 0;
}

bool isNone(const std::string& title) { return title.size() == 4 && startsNoCase(title.c_str(), "NONE"); }

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// How a cutter line names its position.
enum class Indexing { None, Indexed, Malformed };

// "[n]" after optional blanks; without a bracket the line names no index. `rest` points past
// the bracket (or at the text after the blanks).
Indexing readIndex(const char* afterKey, int& index, const char*& rest) {
  const char* p = skipBlanks(afterKey);
  rest = p;
  if (*p != '[') return Indexing::None;
  ++p;
  if (*p < '0' || *p > '9') return Indexing::Malformed;
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < 1000) value = value * 10 + (*p - '0');
    ++p;
  }
  if (*p != ']') return Indexing::Malformed;
  index = static_cast<int>(value);
  rest = p + 1;
  return Indexing::Indexed;
}

// The residue word of a "Cleavage" or "Restrict" line: after the index, ":" (blanks may stand
// before it only without an index), then one word.
bool readResidues(Indexing indexing, const char* rest, std::string& word) {
  const char* p = indexing == Indexing::None ? skipBlanks(rest) : rest;
  if (*p != ':') return false;
  p = skipBlanks(p + 1);
  std::size_t length = 0;
  while (p[length] != '\0' && !pv_line_scanner::isSpace(p[length])) ++length;
  word.assign(p, length);
  return true;
}

}  // namespace

// Reads the records of one source into the file object, following the rules of the header.
class pv_enzymefile::record_reader {
 public:
  record_reader(pv_enzymefile& file, pv_filesource& source) : file_(file), source_(source) {}

  // False when the read stopped before the end of the source.
  bool run() {
    std::string pending;
    while (nextLine()) {
      if (!inRecord_) {
        if (line_[0] == '#' || isBlankLine(line_)) {
          appendKeptLine(pending, line_);
          continue;
        }
        file_.commentBlocks_.push_back(pending);
        pending.clear();
        if (!source_.countEntry()) return false;
        startRecord();
      }
      if (!takeRecordLine()) return false;
    }
    if (inRecord_ && !finishRecord()) return false;
    if (!pending.empty()) file_.commentBlocks_.push_back(pending);
    // An answer of only blank or comment lines reads as a list of no enzyme, but it is not the
    // enzymes file it stands for: it is not saved over that file.
    if (!recordSeen_ && source_.isReply()) {
      why_.setError(1281, kNoRecord);
      return false;
    }
    return true;
  }

  int linesRead() const { return linesRead_; }
  const pv_errs& stopReason() const { return why_; }

 private:
  struct position {
    int type = 0;  // 0 none, else pv_enzyme::cuttertype
    std::string cleave;
    std::string restrict;
  };

  bool nextLine() {
    if (!source_.getLine(buffer_, kLineCapacity, nullptr, &line_)) return false;
    ++linesRead_;
    lastLine_ = line_;
    return true;
  }

  void startRecord() {
    inRecord_ = true;
    recordSeen_ = true;
    titleSeen_ = false;
    indexed_ = -1;
    independent_ = -1;
    semiSpecific_ = -1;
    positions_ = {};
    enzyme_.defaultValues();
  }

  // Records a stop error in the file's list and keeps it as the reason; gives false.
  template <typename... Args>
  bool stop(int code, Args... args) {
    file_.errs_.setError(code, args...);
    why_.setError(code, args...);
    return false;
  }

  void syntaxError() { file_.errs_.setError(1280, file_.fileName_.c_str(), line_); }

  bool takeRecordLine() {
    if (line_[0] == '*') {
      // A record's first line must be its title, also when it is the closing "*".
      if (!titleSeen_) return stop(1281, line_);
      return finishRecord();
    }
    enzyme_.appendText(line_, false);
    if (!titleSeen_ && line_[0] != '#') {
      if (startsNoCase(line_, "Title:")) return takeTitle();
      if (std::strncmp(line_, kStatusPage, std::strlen(kStatusPage)) == 0) return stop(2307);
      return stop(1281, line_);
    }
    if (startsNoCase(line_, "Title:")) return takeTitle();
    if (startsNoCase(line_, "Cleavage")) return takeResidues(line_ + 8, true);
    if (startsNoCase(line_, "Restrict")) return takeResidues(line_ + 8, false);
    if (startsNoCase(line_, "Cterm")) return takeTerminus(line_ + 5, pv_enzyme::CTERM_CUTTER);
    if (startsNoCase(line_, "Nterm")) return takeTerminus(line_ + 5, pv_enzyme::NTERM_CUTTER);
    if (startsNoCase(line_, "Independent:")) return takeFlag(line_ + 12, independent_);
    if (startsNoCase(line_, "SemiSpecific:")) return takeFlag(line_ + 13, semiSpecific_);
    return true;
  }

  bool takeTitle() {
    titleSeen_ = true;
    const char* title = line_ + 6;
    enzyme_.title_.assign(title, std::strcspn(title, "\r\n"));
    if (isNone(enzyme_.title_)) file_.noneFound_ = true;
    return true;
  }

  // The position a cutter line names: -1 when the line cannot give one. Mixing indexed and
  // un-indexed lines in one record, or an index above 4, records 1280; only the index above
  // 4 (and a malformed index) leaves the line's value unused.
  int positionOf(Indexing indexing, int index) {
    if (indexing == Indexing::Malformed) {
      syntaxError();
      return -1;
    }
    const int wantIndexed = indexing == Indexing::Indexed ? 1 : 0;
    if (indexed_ < 0) indexed_ = wantIndexed;
    if (indexed_ != wantIndexed) syntaxError();
    if (indexing == Indexing::None) return 0;
    if (index >= kPositions) {
      syntaxError();
      return -1;
    }
    return index;
  }

  bool takeResidues(const char* afterKey, bool cleave) {
    int index = 0;
    const char* rest = afterKey;
    const Indexing indexing = readIndex(afterKey, index, rest);
    std::string residues;
    if (indexing != Indexing::Malformed && !readResidues(indexing, rest, residues)) {
      syntaxError();
      return true;
    }
    const int at = positionOf(indexing, index);
    if (at < 0) return true;
    std::string& text = cleave ? positions_[at].cleave : positions_[at].restrict;
    if (!text.empty()) syntaxError();
    text += residues;
    return true;
  }

  bool takeTerminus(const char* afterKey, int type) {
    int index = 0;
    const char* rest = afterKey;
    const Indexing indexing = readIndex(afterKey, index, rest);
    const int at = positionOf(indexing, index);
    if (at < 0) return true;
    if (positions_[at].type != 0) return stop(1280, file_.fileName_.c_str(), line_);
    positions_[at].type = type;
    return true;
  }

  bool takeFlag(const char* value, int& flag) {
    flag = pv_line_scanner::atoi(value);
    if (flag != 0 && flag != 1) return stop(1280, file_.fileName_.c_str(), line_);
    return true;
  }

  // Checks the positions, turns them into cutters and appends the enzyme.
  bool finishRecord() {
    inRecord_ = false;
    bool gap = false;
    for (const position& p : positions_) {
      const bool sound = p.type != 0 ? !p.cleave.empty() && !gap : p.cleave.empty() && p.restrict.empty();
      if (!sound) return stop(1280, file_.fileName_.c_str(), lastLine_.c_str());
      if (p.type == 0) gap = true;
    }
    for (const position& p : positions_) {
      if (p.type == pv_enzyme::NTERM_CUTTER) enzyme_.setNTerm(p.cleave.c_str(), p.restrict.c_str());
      if (p.type == pv_enzyme::CTERM_CUTTER) enzyme_.setCTerm(p.cleave.c_str(), p.restrict.c_str());
    }
    enzyme_.setIndependentInternal(independent_ == 1);
    enzyme_.setSemiSpecificInternal(semiSpecific_ == 1);
    file_.appendRead(enzyme_);
    return true;
  }

  pv_enzymefile& file_;
  pv_filesource& source_;
  char buffer_[kLineCapacity];
  char* line_ = buffer_;
  std::string lastLine_;
  int linesRead_ = 0;
  pv_errs why_;

  bool inRecord_ = false;
  bool recordSeen_ = false;
  bool titleSeen_ = false;
  int indexed_ = -1;  // -1 not yet known, 0 un-indexed lines, 1 indexed lines
  int independent_ = -1;
  int semiSpecific_ = -1;
  std::array<position, kPositions> positions_{};
  pv_enzyme enzyme_;
};

pv_enzymefile::pv_enzymefile() : fileName_(kDefaultFileName) {}

pv_enzymefile::pv_enzymefile(const char* fileName, const pv_connection_settings* settings)
    : fileName_(fileName == nullptr ? std::string() : std::string(fileName)) {
  if (settings != nullptr) connectionSettings_.copyFrom(settings);
  read_file();
}

pv_enzymefile::pv_enzymefile(const pv_enzymefile& src) : pv_errors() { copyFrom(&src); }

pv_enzymefile& pv_enzymefile::operator=(const pv_enzymefile& src) {
  copyFrom(&src);
  return *this;
}

pv_enzymefile::~pv_enzymefile() = default;

void pv_enzymefile::copyFrom(const pv_enzymefile* src) {
  if (src == nullptr || src == this) return;
  defaultValues();
  enzymes_ = src->enzymes_;
  commentBlocks_ = src->commentBlocks_;
  noneFound_ = src->noneFound_;
  fileName_ = src->fileName_;
  connectionSettings_.copyFrom(&src->connectionSettings_);
  completeness_ = src->completeness_;
  remains_ = src->remains_;
}

void pv_enzymefile::defaultValues() {
  clearAllErrors();
  clearEnzymes();
  commentBlocks_.clear();
  noneFound_ = false;
  fileName_ = kDefaultFileName;
  completeness_.readStarted();
  remains_.forget();
}

bool pv_enzymefile::read_file() {
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  noneFound_ = false;
  completeness_.stampSource(fileName_);
  pv_filesource source(&errs_, &connectionSettings_);
  if (!source.open(fileName_.c_str(), pv_filesource::KIND_ENZYMES, false)) {
    // Nothing of the file was read: what this object holds must not replace it.
    remains_.openFailed(completeness_, errs_, fileName_, enzymes_.count(), commentBlocks_.size());
    return false;
  }
  readFrom(source, fileName_);
  return isValid();
}

bool pv_enzymefile::read_buffer(const char* text) {
  noneFound_ = false;
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length > static_cast<std::size_t>(INT32_MAX)) return false;
  pv_filesource source(&errs_, nullptr);
  if (length == 0 || !source.readBuffer(text, static_cast<int>(length))) {
    // No text (or one that begins with a NUL byte): a list of no enzyme, which is not the
    // enzymes file and is not saved over it.
    pv_errs why;
    why.setError(1281, kNoRecord);
    remains_.openFailed(completeness_, why, std::string(), enzymes_.count(), commentBlocks_.size());
    return isValid();
  }
  readFrom(source, std::string());
  return isValid();
}

// Reads append to the enzymes held; a read of the file whose read stopped takes the place of
// what that read left, and clears its mark when it goes through whole.
void pv_enzymefile::readFrom(pv_filesource& source, const std::string& sourceName) {
  remains_.readBegins(completeness_, sourceName, enzymes_, commentBlocks_);
  record_reader reader(*this, source);
  const bool whole = reader.run();
  // A line cut by the source explains whatever the reader then found wrong with it.
  const pv_errs* why = !source.isReadWhole() ? &source.stopReason() : !whole ? &reader.stopReason() : nullptr;
  remains_.readEnded(completeness_, why, sourceName, enzymes_.count(), commentBlocks_.size());
}

bool pv_enzymefile::save_file() {
  clearAllErrors();
  if (!completeness_.isWhole()) {
    completeness_.recordSaveRefused(errs_, fileName_.c_str());
    return false;
  }
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  const pv_save_guard guard(fileName_, completeness_.asRead(), errs_);
  if (!guard.allowed() || !saveRecordFile(fileName_, commentBlocks_, enzymes_.lines(), errs_, guard.saveRules())) return false;
  completeness_.stampWritten(guard.written());
  return true;
}

std::string pv_enzymefile::getFileName() const { return fileName_; }

void pv_enzymefile::setFileName(const char* name) { fileName_ = name == nullptr ? std::string() : std::string(name); }

pv_connection_settings pv_enzymefile::getConnectionSettings() const { return connectionSettings_; }

void pv_enzymefile::setConnectionSettings(const pv_connection_settings& settings) {
  connectionSettings_.copyFrom(&settings);
}

int pv_enzymefile::getNumberOfEnzymes() const { return enzymes_.count(); }

const pv_enzyme* pv_enzymefile::getEnzymeByNumber(int index) const { return enzymes_.at(index); }

const pv_enzyme* pv_enzymefile::getEnzymeByName(const char* name) const {
  if (name == nullptr || isNone(name)) return nullptr;
  return enzymes_.at(enzymes_.find(name));
}

bool pv_enzymefile::isNoneFound() const { return noneFound_; }

void pv_enzymefile::appendRead(const pv_enzyme& enzyme) {
  enzymes_.append(enzyme);
  if (isNone(enzyme.getTitle())) noneFound_ = true;
}

// The lines of `enzyme` as a save writes them, read as a file: the enzyme must come back whole
// and without a finding, with the same title, cutters and switches, and its lines (comment
// lines before its title go to the comment block before it) must make the same text again.
bool pv_enzymefile::readsBack(const pv_enzyme& enzyme) {
  const auto values = [](const pv_enzyme& e) {
    std::string out = e.getTitle() + '\n' + std::to_string(e.isSemiSpecific()) + std::to_string(e.isIndependent());
    for (int c = 0; c < e.getNumberOfCutters(); ++c)
      out += "\n" + std::to_string(e.getCutterType(c)) + e.getCleave(c) + "/" + e.getRestrict(c);
    return out;
  };
  const std::string written = recordText(enzyme);
  pv_enzymefile scratch;
  if (!scratch.read_buffer(written.c_str()) || scratch.errs_.getNumberOfErrors() != 0 ||
      !scratch.completeness_.isWhole() || scratch.enzymes_.count() != 1) {
    return false;
  }
  const pv_enzyme& read = *scratch.enzymes_.at(0);
  std::string again;
  for (const std::string& block : scratch.commentBlocks_) again += block;
  return values(read) == values(enzyme) && again + recordText(read) == written;
}

// An enzyme is taken only when a read of its lines gives it back as it is.
bool pv_enzymefile::appendEnzyme(const pv_enzyme* enzyme) {
  if (enzyme == nullptr || !readsBack(*enzyme)) return false;
  appendRead(*enzyme);
  return true;
}

bool pv_enzymefile::updateEnzymeByNumber(int index, pv_enzyme enzyme) {
  return enzymes_.at(index) != nullptr && readsBack(enzyme) && enzymes_.update(index, enzyme);
}

bool pv_enzymefile::updateEnzymeByName(const char* name, pv_enzyme enzyme) {
  return updateEnzymeByNumber(enzymes_.find(name), enzyme);
}

bool pv_enzymefile::deleteEnzymeByNumber(int index) {
  if (!enzymes_.erase(index, commentBlocks_)) return false;
  remains_.forget();
  return true;
}

bool pv_enzymefile::deleteEnzymeByName(const char* name) { return deleteEnzymeByNumber(enzymes_.find(name)); }

void pv_enzymefile::clearEnzymes() {
  enzymes_.clear();
  remains_.forget();
}

}  // namespace halvorn
