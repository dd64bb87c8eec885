#include "config/pv_cronoptions.h"

#include "core/pv_line_scanner.h"
#include "config/pv_section_read_back.h"
#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {

pv_cronoptions::pv_cronoptions() : pv_customproperty(LAST_OF_NAME) { defaultValues(); }

pv_cronoptions::pv_cronoptions(const pv_cronoptions& other) : pv_customproperty(LAST_OF_NAME) {
  defaultValues();
  copyFrom(&other);
}

pv_cronoptions& pv_cronoptions::operator=(const pv_cronoptions& other) {
  copyFrom(&other);
  return *this;
}

pv_cronoptions::~pv_cronoptions() = default;

void pv_cronoptions::copyFrom(const pv_cronoptions* other) {
  if (other == nullptr || other == this) return;
  defaultValues();
  pv_customproperty::copyFrom(other);
  available_ = other->available_;
  enabled_ = other->enabled_;
  for (const auto& job : other->jobs_) jobs_.push_back(std::make_unique<pv_cronjob>(*job));
}

void pv_cronoptions::defaultValues() {
  pv_customproperty::defaultValues();
  refuseEndLines();
  setDefaultDelimiter(" ");
  available_ = false;
  enabled_ = false;
  jobs_.clear();
}

bool pv_cronoptions::isSectionAvailable() const { return available_; }
void pv_cronoptions::setSectionAvailable(bool available) { available_ = available; }

bool pv_cronoptions::isCronEnabled() const { return enabled_; }
// The reader takes every line that begins with "CronEnable" (letter case ignored, so also
// "CronEnabled"), the last one deciding, and finds its value after blanks and tabs: the setter
// changes that last line, with a blank before its value when it had a colon there.
void pv_cronoptions::setCronEnabled(bool enabled) {
  enabled_ = enabled;
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (compareStartNoCase(getPropertyName(i).c_str(), "CronEnable", 10) != 0) continue;
    // The value first: the line as read may end in a blank, which a setter's line may not.
    setPropValStringByNumber(i, enabled ? "1" : "0");
    if (getDelimiterByNumber(i).find_first_not_of(" \t") != std::string::npos)
      setDelimiterByNumber(i, getDefaultDelimiter().c_str());
    return;
  }
  setPropValBoolByName("CronEnable", enabled, false);
}

int pv_cronoptions::getNumberOfCronJobs() const { return static_cast<int>(jobs_.size()); }

const pv_cronjob* pv_cronoptions::getCronJob(int index) const {
  if (index < 0 || index >= getNumberOfCronJobs()) return nullptr;
  return jobs_[static_cast<std::size_t>(index)].get();
}

// A job is taken only when a read of the section gives it back as one more job (a complete
// schedule and a command, within the number of jobs a read takes).
bool pv_cronoptions::appendCronJob(const pv_cronjob* job) {
  if (job == nullptr) return false;
  return pv_section_read_back::changeLines(
      *this,
      [job](pv_cronoptions& candidate) {
        candidate.jobs_.push_back(std::make_unique<pv_cronjob>(*job));
        return candidate.appendText(job->getStringValue().c_str(), false);
      },
      [](const pv_cronoptions& read, const pv_cronoptions& candidate) {
        if (read.jobs_.size() != candidate.jobs_.size()) return false;
        for (std::size_t i = 0; i < read.jobs_.size(); ++i) {
          if (!read.jobs_[i]->sameAs(*candidate.jobs_[i])) return false;
        }
        return true;
      });
}

void pv_cronoptions::clearCronJobs() {
  jobs_.clear();
  pv_customproperty::defaultValues();
  setDefaultDelimiter(" ");
  setPropValBoolByName("CronEnable", enabled_, false);
}

void pv_cronoptions::readSection(pv_section_source& in) {
  available_ = true;
  while (char* line = in.nextSectionLine()) {
    appendText(line, false);
    if (line[0] == '#' || isBlankLine(line)) continue;
    if (compareStartNoCase(line, "CronEnable", 10) == 0) {
      pv_line_scanner scanner(line);
      std::string key;
      int32_t value = 0;
      scanner.readWord(key, 1000);
      enabled_ = scanner.readInt(value) && value == 1;
      continue;
    }
    trimRight(line);
    auto job = std::make_unique<pv_cronjob>();
    const int result = job->readLine(line);
    if (result < 0) continue;
    if (result > 0) {
      in.errs().setError(result, in.fileName().c_str(), line);
      continue;
    }
    if (getNumberOfCronJobs() >= maxCronJobs) {
      in.errs().setError(1545, in.fileName().c_str(), maxCronJobs);
      continue;
    }
    jobs_.push_back(std::move(job));
  }
}

}  // namespace halvorn
