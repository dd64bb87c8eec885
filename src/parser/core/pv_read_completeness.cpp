/*
 * Keeps one mark, with its errors and source name, which a stopped read sets and a reset or a
 * whole read of that same source clears.
 */
#include "core/pv_read_completeness.h"

#include "core/pv_config_file_errors.h"
#include "platform/http/url_masking.h"

namespace halvorn {

void pv_read_completeness::readStarted() {
  clearMark();
  // Dropped here and not in clearMark, so that wholeReadOf clears the mark but keeps the file's
  // stamp.
  asRead_ = pv_file_stamp();
}

void pv_read_completeness::clearMark() {
  whole_ = true;
  why_.clearAllErrors();
  stoppedSource_.clear();
  oneStoppedSource_ = true;
}

void pv_read_completeness::readStopped(const pv_errs& why, const std::string& source) {
  // Parts of two different sources: no single whole read makes up for both.
  if (!whole_ && source != stoppedSource_) oneStoppedSource_ = false;
  whole_ = false;
  why_ = why;
  stoppedSource_ = source;
}

void pv_read_completeness::wholeReadOf(const std::string& source) {
  if (isStoppedReadOf(source)) clearMark();
}

bool pv_read_completeness::isStoppedReadOf(const std::string& source) const {
  // After stops of a, b and a again, oneStoppedSource_ is still false, so a whole read of a clears
  // nothing.
  return !whole_ && oneStoppedSource_ && source == stoppedSource_;
}

bool pv_read_completeness::isWhole() const { return whole_; }

void pv_read_completeness::recordSaveRefused(pv_errs& errs, const char* fileName) const {
  errs.appendErrors(why_);
  errs.setError(PV_ERR_SAVE_NOT_READ_WHOLE, plat::http::maskUrlSecrets(fileName ? fileName : "").c_str());
}

}  // namespace halvorn
