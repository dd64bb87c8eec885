#include "chemistry/pv_fragrulesfile.h"

#include <cstring>
#include "core/pv_save_guard.h"

#include "core/pv_filesource.h"
#include "core/pv_line_scanner.h"
#include "core/pv_number_text.h"
#include "chemistry/pv_record_file.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

constexpr const char* kDefaultFileName = "../config/fragmentation_rules";
constexpr const char* kStatusPage = "<BODY><H1>Parvex search status page</H1>";
constexpr int kLineCapacity = 127;  // 126 characters and the terminating NUL
constexpr const char* kNoInstrument = "No instrument in the text";

bool startsNoCase(const char* line, const char* key) {
  return compareStartNoCase(line, key, static_cast<unsigned>(std::strlen(key))) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The title after "title:": leading blanks and tabs skipped, cut at a CR or LF, trailing
// blanks and tabs removed.
std::string titleOf(const char* afterKey) {
  while (*afterKey == ' ' || *afterKey == '\t') ++afterKey;
  std::string title(afterKey, std::strcspn(afterKey, "\r\n"));
  const std::size_t last = title.find_last_not_of(" \t");
  title.erase(last == std::string::npos ? 0 : last + 1);
  return title;
}

}  // namespace

pv_fragrulesfile::pv_fragrulesfile() : fileName_(kDefaultFileName) {}

pv_fragrulesfile::pv_fragrulesfile(const char* fileName, const pv_connection_settings* settings)
    : fileName_(fileName == nullptr ? std::string() : std::string(fileName)) {
  if (settings != nullptr) connectionSettings_.copyFrom(settings);
  read_file();
}

pv_fragrulesfile::pv_fragrulesfile(const pv_fragrulesfile& src) : pv_errors() { copyFrom(&src); }

pv_fragrulesfile& pv_fragrulesfile::operator=(const pv_fragrulesfile& src) {
  copyFrom(&src);
  return *this;
}

pv_fragrulesfile::~pv_fragrulesfile() = default;

void pv_fragrulesfile::copyFrom(const pv_fragrulesfile* src) {
  if (src == nullptr || src == this) return;
  defaultValues();
  commentBlocks_ = src->commentBlocks_;
  instruments_ = src->instruments_;
  fileName_ = src->fileName_;
  connectionSettings_.copyFrom(&src->connectionSettings_);
  completeness_ = src->completeness_;
  remains_ = src->remains_;
}

void pv_fragrulesfile::defaultValues() {
  clearAllErrors();
  clearInstruments();
  commentBlocks_.clear();
  fileName_ = kDefaultFileName;
  completeness_.readStarted();
  remains_.forget();
}

bool pv_fragrulesfile::read_file() {
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  completeness_.stampSource(fileName_);
  pv_filesource source(&errs_, &connectionSettings_);
  if (!source.open(fileName_.c_str(), pv_filesource::KIND_FRAGMENTATION_RULES, false)) {
    // Nothing of the file was read: what this object holds must not replace it.
    remains_.openFailed(completeness_, errs_, fileName_, instruments_.count(), commentBlocks_.size());
    return false;
  }
  // A read of the file whose read stopped takes the place of what that read left, and clears
  // its mark when it goes through whole.
  remains_.readBegins(completeness_, fileName_, instruments_, commentBlocks_);
  pv_errs why;
  const bool whole = readFrom(source, why);
  remains_.readEnded(completeness_, whole ? nullptr : &why, fileName_, instruments_.count(), commentBlocks_.size());
  return isValid();
}

// Reads append to the instruments held. A line that is kept nowhere (an instrument whose
// title is refused and the lines up to its "*", a stray line outside an instrument) makes
// the read not whole, as does a read that ends early: such a file is not saved over.
bool pv_fragrulesfile::readFrom(pv_filesource& source, pv_errs& why) {
  char buffer[kLineCapacity];
  char* line = buffer;
  std::string pending;
  pv_fragmentationrules instrument;
  bool open = false;
  bool anyInstrument = false;
  bool missingTitleArmed = true;
  pv_errs dropped;  // why lines were left out
  const auto closeInstrument = [&]() {
    instrument.verifyRule(&errs_, true);
    instruments_.append(instrument);
    instrument.defaultValues();
    open = false;
  };
  const auto finding = [&](const char* text, bool lineDropped) {
    errs_.setError(512, text);
    if (lineDropped) dropped.setError(512, text);
  };
  while (source.getLine(buffer, kLineCapacity, nullptr, &line)) {
    if (std::strncmp(line, kStatusPage, std::strlen(kStatusPage)) == 0) {
      errs_.setError(2307);
      why.setError(2307);
      return false;
    }
    if (line[0] == '#' || isBlankLine(line)) {
      if (open) {
        instrument.appendText(line, false);
      } else {
        appendKeptLine(pending, line);
      }
      continue;
    }
    if (startsNoCase(line, "title:")) {
      if (open) {
        errs_.setError(512, "Incomplete instrument definition");
        closeInstrument();
      }
      const std::string title = titleOf(line + 6);
      if (title.size() < 2) {
        finding("Invalid title", true);
        missingTitleArmed = false;
        continue;
      }
      // A fetched file holds at most the connection settings' entry bound of instruments.
      if (!source.countEntry()) break;
      // The comment lines before an instrument stay with it: the block is taken only when
      // an instrument opens.
      commentBlocks_.push_back(pending);
      pending.clear();
      instrument.defaultValues();
      instrument.takeTitleLine(line, title);
      open = true;
      anyInstrument = true;
      continue;
    }
    if (line[0] == '*' && open) {
      closeInstrument();
      missingTitleArmed = true;
      continue;
    }
    if (!open) {
      // Before the first instrument only comments and blank lines may stand: any other line
      // (a login page, an error text of the server) is not a fragmentation rules file.
      if ((line[0] == '*' || isDigit(line[0]) || !anyInstrument) && missingTitleArmed) {
        finding("Missing instrument title", true);
        missingTitleArmed = false;
      } else {
        dropped.setError(512, "Missing instrument title");
      }
      continue;
    }
    instrument.appendText(line, false);
    if (isDigit(line[0])) {
      const int n = pv_line_scanner::atoi(line);
      if (n >= 1 && n <= pv_fragmentationrules::getLastSeries()) {
        instrument.setSeriesUsed(n, true);
      } else {
        errs_.setError(512, "Invalid number in section");
      }
    } else if (startsNoCase(line, "minInternalMass") || startsNoCase(line, "maxInternalMass")) {
      takeInternalMass(instrument, line);
    }
  }
  if (open) {
    errs_.setError(512, "Incomplete instrument definition");
    closeInstrument();
  }
  if (!pending.empty()) commentBlocks_.push_back(pending);
  if (!source.isReadWhole()) {
    why = source.stopReason();
    return false;
  }
  if (!anyInstrument && source.isReply()) {
    // An answer of only blank or comment lines reads as a list of no instrument, but it is
    // not the fragmentation rules file: it is not saved over that file.
    why.setError(512, kNoInstrument);
    return false;
  }
  why = dropped;
  return dropped.getNumberOfErrors() == 0;
}

// "minInternalMass" or "maxInternalMass" and a number. The line itself is kept as read, its
// spelling and any comment after the number with it. A line without a finite number after the
// key (a value glued to it, "maxInternalMass=700") is refused: the mass keeps its value.
void pv_fragrulesfile::takeInternalMass(pv_fragmentationrules& instrument, const char* line) {
  double mass = 0.0;
  if (!leadingNumber(line + 15, mass)) {
    errs_.setError(512, "Invalid number in section");
    return;
  }
  instrument.takeInternalMassAsRead(startsNoCase(line, "minInternalMass"), mass);
}

bool pv_fragrulesfile::save_file() {
  if (!completeness_.isWhole()) {
    completeness_.recordSaveRefused(errs_, fileName_.c_str());
    return false;
  }
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  const pv_save_guard guard(fileName_, completeness_.asRead(), errs_);
  if (!guard.allowed() || !saveRecordFile(fileName_, commentBlocks_, instruments_.lines(), errs_, guard.saveRules())) return false;
  completeness_.stampWritten(guard.written());
  return true;
}

std::string pv_fragrulesfile::getFileName() const { return fileName_; }

void pv_fragrulesfile::setFileName(const char* name) {
  fileName_ = name == nullptr ? std::string() : std::string(name);
}

pv_connection_settings pv_fragrulesfile::getConnectionSettings() const { return connectionSettings_; }

void pv_fragrulesfile::setConnectionSettings(const pv_connection_settings& settings) {
  connectionSettings_.copyFrom(&settings);
}

int pv_fragrulesfile::getNumberOfInstruments() const { return instruments_.count(); }

const pv_fragmentationrules* pv_fragrulesfile::getInstrumentByNumber(int index) const { return instruments_.at(index); }

std::string pv_fragrulesfile::getInstrumentName(int index) const {
  const pv_fragmentationrules* instrument = instruments_.at(index);
  return instrument == nullptr ? std::string() : instrument->getTitle();
}

const pv_fragmentationrules* pv_fragrulesfile::getInstrumentByName(const char* name) const {
  return instruments_.at(instruments_.find(name));
}

// The lines of `instrument` as a save writes them, read as a file: the instrument must come
// back whole, without a finding or a repair, with the same values, and its lines (the comment
// lines before its title go to the comment block before it) must make the same text again.
bool pv_fragrulesfile::readsBack(const pv_fragmentationrules& instrument) {
  if (!instrument.isValid()) return false;
  const std::string written = recordText(instrument);
  pv_fragrulesfile scratch;
  pv_filesource source(&scratch.errs_, nullptr);
  if (!source.readBuffer(written.data(), static_cast<int>(written.size()))) return false;
  pv_errs why;
  if (!scratch.readFrom(source, why) || scratch.errs_.getNumberOfErrors() != 0 || scratch.instruments_.count() != 1)
    return false;
  const pv_fragmentationrules& read = *scratch.instruments_.at(0);
  for (int n = 1; n <= pv_fragmentationrules::getLastSeries(); ++n) {
    if (read.isSeriesUsed(n) != instrument.isSeriesUsed(n)) return false;
  }
  std::string again;
  for (const std::string& block : scratch.commentBlocks_) again += block;
  return read.getTitle() == instrument.getTitle() && read.getMinInternalMass() == instrument.getMinInternalMass() &&
         read.getMaxInternalMass() == instrument.getMaxInternalMass() && again + recordText(read) == written;
}

bool pv_fragrulesfile::appendInstrument(const pv_fragmentationrules* instrument) {
  if (instrument == nullptr || !readsBack(*instrument)) return false;
  instruments_.append(*instrument);
  return true;
}

bool pv_fragrulesfile::updateInstrumentByNumber(int index, pv_fragmentationrules instrument) {
  return instruments_.at(index) != nullptr && readsBack(instrument) && instruments_.update(index, instrument);
}

bool pv_fragrulesfile::updateInstrumentByName(const char* name, pv_fragmentationrules instrument) {
  return updateInstrumentByNumber(instruments_.find(name), instrument);
}

bool pv_fragrulesfile::deleteInstrumentByNumber(int index) {
  if (!instruments_.erase(index, commentBlocks_)) return false;
  remains_.forget();
  return true;
}

bool pv_fragrulesfile::deleteInstrumentByName(const char* name) {
  return deleteInstrumentByNumber(instruments_.find(name));
}

void pv_fragrulesfile::clearInstruments() {
  instruments_.clear();
  remains_.forget();
}

}  // namespace halvorn
