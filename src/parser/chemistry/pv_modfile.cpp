#include "chemistry/pv_modfile.h"

#include <algorithm>

#include <cctype>
#include "core/pv_save_guard.h"
#include <cstring>
#include <set>

#include "core/pv_config_file_errors.h"
#include "core/pv_filesource.h"
#include "chemistry/pv_modfile_record_reader.h"
#include "chemistry/pv_record_file.h"
#include "core/pv_text_utils.h"
#include "xml/pv_umod_configfile.h"

namespace halvorn {
namespace {

constexpr const char* kDefaultFileName = "../config/mod_file";

bool keptByFlags(const pv_modification& modification, unsigned flags) {
  if (modification.isSubstitution()) return (flags & pv_umod_modification::kSubstitution) != 0;
  if (modification.isHidden()) return (flags & pv_umod_modification::kHidden) != 0;
  return (flags & pv_umod_modification::kOrdinary) != 0;
}

}  // namespace

pv_modfile::pv_modfile() : fileName_(kDefaultFileName), massFile_(&ownMasses_) {}

pv_modfile::pv_modfile(const char* fileName, const pv_masses* masses, bool fromSubstitutions,
                       const pv_connection_settings* settings)
    : fileName_(fileName == nullptr ? std::string() : std::string(fileName)),
      massFile_(masses == nullptr ? &ownMasses_ : masses),
      fromSubstitutions_(fromSubstitutions) {
  if (settings != nullptr) connectionSettings_.copyFrom(settings);
  read_file();
}

pv_modfile::pv_modfile(const pv_umod_configfile& unimod, unsigned flags) : massFile_(&ownMasses_) {
  copyFrom(&unimod, flags);
}

pv_modfile::pv_modfile(const pv_modfile& src) : pv_errors(), massFile_(&ownMasses_) { copyFrom(&src); }

pv_modfile& pv_modfile::operator=(const pv_modfile& src) {
  copyFrom(&src);
  return *this;
}

pv_modfile::~pv_modfile() = default;

void pv_modfile::defaultValues() {
  clearAllErrors();
  modifications_.clearModifications();
  titlesChanged();
  if (massFile_ == nullptr) massFile_ = &ownMasses_;
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  commentBlocks_.clear();
  completeness_.readStarted();
}

bool pv_modfile::read_file() {
  defaultValues();
  const int sourceType = pv_filesource::getSourceType(fileName_.c_str());
  if (sourceType != 1 && sourceType != 3) return true;
  completeness_.stampSource(fileName_);
  pv_filesource source(&errs_, &connectionSettings_);
  if (!source.open(fileName_.c_str(), pv_filesource::KIND_MOD_FILE, fromSubstitutions_)) {
    // Nothing of the file was read: the empty list must not replace it.
    completeness_.readStopped(errs_);
    return false;
  }
  pv_modfile_record_reader reader(source, fileName_, massFile_, errs_);
  const bool whole = reader.run();
  for (auto& record : reader.records()) modifications_.modifications_.push_back(std::move(record));
  commentBlocks_ = reader.commentBlocks();
  // A line cut by the source explains whatever the reader then found wrong with it.
  if (!source.isReadWhole()) {
    completeness_.readStopped(source.stopReason());
    return false;
  }
  if (!whole) {
    completeness_.readStopped(reader.stopReason());
    return false;
  }
  if (modifications_.modifications_.empty() && source.isReply()) {
    // An answer of only blank or comment lines reads as a list of no modification, but it is
    // not the mod file: it is not saved over that file.
    pv_errs why;
    why.setError(1028, fileName_.c_str(), "no modification in the text");
    completeness_.readStopped(why);
  }
  modifications_.sortByTitle();
  titlesChanged();
  return isValid();
}

bool pv_modfile::save_file() {
  clearAllErrors();
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  if (pv_filesource::getSourceType(fileName_.c_str()) != 1) return false;
  if (!completeness_.isWhole()) {
    completeness_.recordSaveRefused(errs_, fileName_.c_str());
    return false;
  }
  std::vector<const pv_customproperty*> records;
  for (const auto& modification : modifications_.modifications_) records.push_back(modification.get());
  const pv_save_guard guard(fileName_, completeness_.asRead(), errs_);
  if (!guard.allowed() || !saveRecordFile(fileName_, commentBlocks_, records, errs_, guard.saveRules())) return false;
  completeness_.stampWritten(guard.written());
  return true;
}

const pv_masses* pv_modfile::ownCounterpart(const pv_modfile& src, const pv_masses* masses) const {
  if (masses == &src.ownMasses_) return &ownMasses_;
  if (src.unimodMasses_ != nullptr && masses == src.unimodMasses_.get()) return unimodMasses_.get();
  return masses;
}

void pv_modfile::copyFrom(const pv_modfile* src) {
  if (src == nullptr || src == this) return;
  defaultValues();
  fileName_ = src->fileName_;
  unimodMasses_.reset();
  if (src->unimodMasses_ != nullptr) unimodMasses_ = std::make_unique<pv_masses>(*src->unimodMasses_);
  massFile_ = ownCounterpart(*src, src->massFile_);
  commentBlocks_ = src->commentBlocks_;
  for (const auto& modification : src->modifications_.modifications_) {
    auto copy = std::make_unique<pv_modification>(*modification);
    const pv_masses* counterpart = ownCounterpart(*src, modification->getMassFile());
    if (counterpart != modification->getMassFile()) copy->setMassFile(counterpart);
    modifications_.modifications_.push_back(std::move(copy));
  }
  titlesChanged();
  fromSubstitutions_ = src->fromSubstitutions_;
  connectionSettings_.copyFrom(&src->connectionSettings_);
  completeness_ = src->completeness_;
}

void pv_modfile::copyFrom(const pv_umod_configfile* unimod, unsigned flags) {
  defaultValues();
  if (unimod == nullptr) return;
  unimod->passReadState(completeness_, errs_);
  unimodMasses_ = std::make_unique<pv_masses>(*unimod);
  massFile_ = unimodMasses_.get();
  std::set<std::string> titles;  // in lower case
  for (int i = 0; i < unimod->getNumberOfModifications(); ++i) {
    pv_modvector expanded(*unimod->getModificationByNumber(i), *unimod);
    for (auto& modification : expanded.modifications_) {
      if (!keptByFlags(*modification, flags)) continue;
      // A mod file holds each title once (a second one makes it invalid when read back):
      // the first modification of a title is kept, a later one is reported and left out.
      std::string title = modification->getTitle();
      for (char& c : title) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!titles.insert(title).second) {
        errs_.setError(PV_WARN_UNIMOD_TITLE_TWICE, modification->getTitle().c_str(), unimod->getFileName().c_str());
        continue;
      }
      modifications_.modifications_.push_back(std::move(modification));
    }
  }
  modifications_.sortByTitle();
  titlesChanged();
}

std::string pv_modfile::getFileName() const { return fileName_; }

void pv_modfile::setFileName(const char* name) { fileName_ = name == nullptr ? std::string() : std::string(name); }

pv_connection_settings pv_modfile::getConnectionSettings() const { return connectionSettings_; }

void pv_modfile::setConnectionSettings(const pv_connection_settings& settings) {
  connectionSettings_.copyFrom(&settings);
}

const pv_masses* pv_modfile::getMassFile() const { return massFile_; }

void pv_modfile::setMassFile(const pv_masses* masses) { massFile_ = masses; }

bool pv_modfile::isFromSubstitutions() const { return fromSubstitutions_; }

void pv_modfile::setFromSubstitutions(bool fromSubstitutions) { fromSubstitutions_ = fromSubstitutions; }

int pv_modfile::getNumberOfModifications() const { return modifications_.getNumberOfModifications(); }

const pv_modification* pv_modfile::getModificationByNumber(int index) const {
  return modifications_.getModificationByNumber(index);
}

// The folded titles of the records and the records of each, so that a lookup, an append, an
// update and a delete cost one title, not the whole file: the index holds the records, not
// their places, so that a delete moves nothing in it. Operations that replace many records (a
// read, a copy, a clear, a sort) only mark the index stale; the next lookup builds it again.
void pv_modfile::titlesChanged() { titlesIndexed_ = false; }

const std::vector<const pv_modification*>* pv_modfile::recordsTitled(const std::string& title) const {
  if (!titlesIndexed_) {
    titleIndex_.clear();
    for (const auto& record : modifications_.modifications_)
      titleIndex_[upperCaseAscii(record->getTitle())].push_back(record.get());
    titlesIndexed_ = true;
  }
  const auto found = titleIndex_.find(upperCaseAscii(title));
  return found == titleIndex_.end() || found->second.empty() ? nullptr : &found->second;
}

void pv_modfile::indexTitle(const pv_modification* record) {
  if (titlesIndexed_) titleIndex_[upperCaseAscii(record->getTitle())].push_back(record);
}

void pv_modfile::unindexTitle(const pv_modification* record) {
  if (!titlesIndexed_) return;
  const auto found = titleIndex_.find(upperCaseAscii(record->getTitle()));
  if (found == titleIndex_.end()) return;
  std::vector<const pv_modification*>& records = found->second;
  records.erase(std::remove(records.begin(), records.end(), record), records.end());
  if (records.empty()) titleIndex_.erase(found);
}

// The first place of the records titled `name` (a read may hold more than one of a title).
int pv_modfile::findByName(const char* name) const {
  if (name == nullptr) return -1;
  const std::vector<const pv_modification*>* records = recordsTitled(name);
  if (records == nullptr) return -1;
  const auto& all = modifications_.modifications_;
  const auto titled = records->size() == 1
                          ? std::find_if(all.begin(), all.end(), [&](const auto& m) { return m.get() == records->front(); })
                          : std::find_if(all.begin(), all.end(), [&](const auto& m) {
                              return std::find(records->begin(), records->end(), m.get()) != records->end();
                            });
  return titled == all.end() ? -1 : static_cast<int>(titled - all.begin());
}

// A look-up needs no place but when the title stands more than once.
const pv_modification* pv_modfile::getModificationByName(const char* name) const {
  if (name == nullptr) return nullptr;
  const std::vector<const pv_modification*>* records = recordsTitled(name);
  if (records == nullptr) return nullptr;
  return records->size() == 1 ? records->front() : getModificationByNumber(findByName(name));
}

// A record is taken as a read of its lines gives it back (deltas computed from this file's
// masses): its masses as its lines round them, nothing else changed. It is refused when the
// reader refuses its lines or reads another record from them, and when another record has its
// title (letter case aside): the file's read would report the second title (1024).
// A refusal is recorded as a warning with its reason (PV_WARN_MOD_NOT_TAKEN): the file keeps
// what it held.
std::unique_ptr<pv_modification> pv_modfile::held(const pv_modification& modification, int replacing) {
  const std::vector<const pv_modification*>* records = recordsTitled(modification.getTitle());
  const pv_modification* replaced = getModificationByNumber(replacing);
  if (records != nullptr && (records->size() > 1 || records->front() != replaced)) {
    errs_.setError(PV_WARN_MOD_NOT_TAKEN, modification.getTitle().c_str(), fileName_.c_str(),
                   "another modification of the file has that title");
    return nullptr;
  }
  // Checked against this file's masses, against which its next read computes the deltas.
  pv_modification probe(modification);
  probe.setMassFile(massFile_);
  std::unique_ptr<pv_modification> record = probe.asReadBack();
  if (record == nullptr) {
    errs_.setError(PV_WARN_MOD_NOT_TAKEN, modification.getTitle().c_str(), fileName_.c_str(),
                   "a read of its lines would refuse them or give another modification");
  }
  return record;
}

bool pv_modfile::appendModification(const pv_modification* modification) {
  if (modification == nullptr) return false;
  std::unique_ptr<pv_modification> record = held(*modification, -1);
  if (record == nullptr) return false;
  indexTitle(record.get());
  modifications_.modifications_.push_back(std::move(record));
  return true;
}

bool pv_modfile::updateModificationByNumber(int index, pv_modification modification) {
  if (index < 0 || index >= getNumberOfModifications()) return false;
  std::unique_ptr<pv_modification> record = held(modification, index);
  if (record == nullptr) return false;
  auto& slot = modifications_.modifications_[static_cast<std::size_t>(index)];
  unindexTitle(slot.get());
  indexTitle(record.get());
  slot = std::move(record);
  return true;
}

bool pv_modfile::updateModificationByName(const char* name, pv_modification modification) {
  return updateModificationByNumber(findByName(name), std::move(modification));
}

bool pv_modfile::deleteModificationByNumber(int index) {
  if (index < 0 || index >= getNumberOfModifications()) return false;
  unindexTitle(getModificationByNumber(index));
  modifications_.modifications_.erase(modifications_.modifications_.begin() + index);
  foldCommentBlock(commentBlocks_, static_cast<std::size_t>(index));
  return true;
}

bool pv_modfile::deleteModificationByName(const char* name) { return deleteModificationByNumber(findByName(name)); }

void pv_modfile::clearModifications() {
  modifications_.clearModifications();
  titlesChanged();
}

void pv_modfile::sortModifications() {
  modifications_.sortByTitle();
  titlesChanged();
}

}  // namespace halvorn
