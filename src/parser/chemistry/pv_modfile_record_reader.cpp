#include "chemistry/pv_modfile_record_reader.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "core/pv_filesource.h"
#include "core/pv_line_scanner.h"
#include "chemistry/pv_masses.h"
#include "core/pv_scan_double.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

constexpr int kLineCapacity = 511;  // 510 characters and the terminating NUL
constexpr const char* kStatusPage = "<BODY><H1>Parvex search status page</H1>";

// The text after `key` when the line begins with it ignoring case, else null.
const char* afterKey(const char* line, const char* key) {
  const std::size_t length = std::strlen(key);
  return compareStartNoCase(line, key, static_cast<unsigned>(length)) == 0 ? line + length : nullptr;
}

// "%lf %lf": two numbers, white space before each passed over. A number that is not finite
// (NaN, an infinity) is no mass.
bool scanTwo(const char* text, double& first, double& second, const char** end) {
  const char* p = text;
  if (!scanDouble(p, first, &p) || !scanDouble(p, second, &p)) return false;
  if (!std::isfinite(first) || !std::isfinite(second)) return false;
  if (end != nullptr) *end = p;
  return true;
}

// The stated mass of a residue may differ from its average by at most half of it.
bool plausiblePair(double mono, double average) { return std::fabs(mono - average) <= std::fabs(mono) / 2.0; }

}  // namespace

pv_modfile_record_reader::pv_modfile_record_reader(pv_filesource& source, const std::string& fileName,
                                                   const pv_masses* massFile, pv_errs& errs)
    : source_(source), fileName_(fileName), massFile_(massFile), errs_(errs) {}

bool pv_modfile_record_reader::nextLine() {
  if (!source_.getLine(buffer_, kLineCapacity, nullptr, &line_)) return false;
  ++linesRead_;
  return true;
}

template <typename... Args>
bool pv_modfile_record_reader::stop(int code, Args... args) {
  errs_.setError(code, args...);
  why_.setError(code, args...);
  return false;
}

bool pv_modfile_record_reader::malformed() { return stop(1028, fileName_.c_str(), line_); }

bool pv_modfile_record_reader::run() {
  while (nextLine()) {
    if (record_ != nullptr) {
      if (!takeRecordLine()) return false;
      continue;
    }
    if (line_[0] == '#' || isBlankLine(line_)) {
      appendKeptLine(pending_, line_);
      continue;
    }
    if (!source_.countEntry() || !startRecord()) return false;
  }
  if (record_ != nullptr) return stop(1029);
  if (!pending_.empty()) commentBlocks_.push_back(pending_);
  return true;
}

bool pv_modfile_record_reader::startRecord() {
  if (std::strncmp(line_, kStatusPage, std::strlen(kStatusPage)) == 0) return stop(2307);
  const char* title = afterKey(line_, "Title:");
  if (title == nullptr) return malformed();
  std::string text(title);
  std::vector<char> trimmed(text.begin(), text.end());
  trimmed.push_back('\0');
  trimRight(trimmed.data());
  if (std::strchr(trimmed.data(), ',') != nullptr) return stop(1027, fileName_.c_str(), trimmed.data());
  record_ = std::make_unique<pv_modification>(massFile_);
  record_->appendText(line_, false);
  record_->title_ = trimmed.data();
  recordBlock_ = pending_;
  pending_.clear();
  residueLines_ = 0;
  terminusLines_ = 0;
  return true;
}

bool pv_modfile_record_reader::takeRecordLine() {
  if (line_[0] == '*') {
    if (!isBlankLine(line_ + 1)) return malformed();
    return finishRecord();
  }
  record_->appendText(line_, false);
  if (line_[0] == '#' || isBlankLine(line_)) return true;
  pv_modification& m = *record_;
  const char* rest = nullptr;
  if (afterKey(line_, "Hidden") != nullptr) {
    m.hidden_ = true;
    return true;
  }
  if ((rest = afterKey(line_, "NeutralLoss:")) != nullptr) return takeLoss(rest, 8000.0, m.neutralLosses_, true);
  if ((rest = afterKey(line_, "Ignore:")) != nullptr) return takeLoss(rest, -1.0, m.ignoreMasses_, false);
  if ((rest = afterKey(line_, "ReqPepNeutralLoss:")) != nullptr) {
    return takeLoss(rest, 16000.0, m.reqPepNeutralLosses_, false);
  }
  if ((rest = afterKey(line_, "PepNeutralLoss:")) != nullptr) return takeLoss(rest, 16000.0, m.pepNeutralLosses_, false);
  if ((rest = afterKey(line_, "Residues:")) != nullptr) return takeResidue(rest, 0, true);
  if ((rest = afterKey(line_, "Nterm:")) != nullptr) return takeTerminus(rest, 1, true);
  if ((rest = afterKey(line_, "ProteinNterm:")) != nullptr) return takeTerminus(rest, 3, true);
  if ((rest = afterKey(line_, "Cterm:")) != nullptr) return takeTerminus(rest, 2, false);
  if ((rest = afterKey(line_, "ProteinCterm:")) != nullptr) return takeTerminus(rest, 4, false);
  if ((rest = afterKey(line_, "ResiduesNterm:")) != nullptr) return takeResidue(rest, 5, true);
  if ((rest = afterKey(line_, "ResiduesProteinNterm:")) != nullptr) return takeResidue(rest, 7, true);
  if ((rest = afterKey(line_, "ResiduesCterm:")) != nullptr) return takeResidue(rest, 6, false);
  if ((rest = afterKey(line_, "ResiduesProteinCterm:")) != nullptr) return takeResidue(rest, 8, false);
  return malformed();
}

// A pair of masses into `into` (mono, average). A positive `limit` is the largest value
// allowed; a negative one asks for values of at least 0. With `withFlag` an optional third
// integer says whether the loss is optional (any value but 0).
bool pv_modfile_record_reader::takeLoss(const char* text, double limit, std::vector<double>* into, bool withFlag) {
  double mono = 0.0;
  double average = 0.0;
  const char* end = nullptr;
  if (!scanTwo(text, mono, average, &end)) return malformed();
  // A loss is a mass within `limit` of zero, a gain as much as a loss: a number beyond it is
  // no mass a record can state (and no fragment label could show it).
  const bool inLimits =
      limit < 0.0 ? mono >= 0.0 && average >= 0.0 : std::fabs(mono) <= limit && std::fabs(average) <= limit;
  if (!inLimits) return malformed();
  into[0].push_back(mono);
  into[1].push_back(average);
  if (withFlag) {
    pv_line_scanner scanner(end);
    int32_t flag = 0;
    const bool required = !scanner.readInt(flag) || flag == 0;
    record_->neutralLossRequired_.push_back(required);
  }
  return true;
}

// "Residues:", "ResiduesNterm:" and their kin: a letter right after the colon, then mono and
// average.
bool pv_modfile_record_reader::takeResidue(const char* text, int type, bool nTerminus) {
  const int upper = std::toupper(static_cast<unsigned char>(text[0]));
  double mono = 0.0;
  double average = 0.0;
  if (upper < 'A' || upper > 'Z' || !scanTwo(text + 1, mono, average, nullptr)) return malformed();
  if (type == 0 && (mono <= 0.0 || average <= 0.0)) return malformed();
  if (!plausiblePair(mono, average)) return malformed();
  pv_modification& m = *record_;
  const int at = upper - 'A';
  m.type_ = type;
  if (!m.residueFlags_[at]) {
    m.residueFlags_[at] = true;
    ++m.residueCount_;
  }
  if (type == 0) {
    ++residueLines_;
    m.residueMasses_[0][at] = mono;
    m.residueMasses_[1][at] = average;
    m.delta_[0] = mono - massFile_->getResidueMass(MASS_TYPE_MONO, static_cast<char>(upper));
    m.delta_[1] = average - massFile_->getResidueMass(MASS_TYPE_AVE, static_cast<char>(upper));
    for (int k = 0; k < 2; ++k) m.nTerminusMass_[k] = m.cTerminusMass_[k] = 0.0;
    return true;
  }
  takeTerminus(text + 1, type, nTerminus);
  return true;
}

bool pv_modfile_record_reader::takeTerminus(const char* text, int type, bool nTerminus) {
  double mono = 0.0;
  double average = 0.0;
  if (!scanTwo(text, mono, average, nullptr)) return malformed();
  pv_modification& m = *record_;
  ++terminusLines_;
  m.type_ = type;
  double* own = nTerminus ? m.nTerminusMass_ : m.cTerminusMass_;
  double* other = nTerminus ? m.cTerminusMass_ : m.nTerminusMass_;
  own[0] = mono;
  own[1] = average;
  other[0] = other[1] = 0.0;
  m.delta_[0] = mono - (nTerminus ? massFile_->getNterminalMass(MASS_TYPE_MONO) : massFile_->getCterminalMass(MASS_TYPE_MONO));
  m.delta_[1] = average - (nTerminus ? massFile_->getNterminalMass(MASS_TYPE_AVE) : massFile_->getCterminalMass(MASS_TYPE_AVE));
  return true;
}

bool pv_modfile_record_reader::finishRecord() {
  std::unique_ptr<pv_modification> done = std::move(record_);
  if (residueLines_ > 0 && terminusLines_ > 0) return stop(1025, done->title_.c_str(), fileName_.c_str());
  // A record whose title (letter case aside) an earlier record has is one error 1024, however
  // many earlier records have it: a file of n records costs n log n and records fewer than n
  // errors, not n x n.
  if (!titlesSeen_.insert(upperCaseAscii(done->title_)).second) {
    errs_.setError(1024, done->title_.c_str(), fileName_.c_str());
  }
  records_.push_back(std::move(done));
  commentBlocks_.push_back(recordBlock_);
  return true;
}

}  // namespace halvorn
