/*
 * Remembers how the last read ended, so that a later save can be refused with the reasons.
 */
#include "pv_read_completeness.h"

#include "pv_config_file_errors.h"
#include "platform/http/url_masking.h"

namespace halvorn {

void pv_read_completeness::readStarted() {
  whole_ = true;
  why_.clearAllErrors();
}

void pv_read_completeness::readStopped(const pv_errs& why) {
  whole_ = false;
  why_ = why;
}

bool pv_read_completeness::isWhole() const { return whole_; }

void pv_read_completeness::recordSaveRefused(pv_errs& errs, const char* fileName) const {
  // The causes are added before the refusal itself. The name is masked because it may be a URL
  // with secrets in it.
  errs.appendErrors(why_);
  errs.setError(PV_ERR_SAVE_NOT_READ_WHOLE, plat::http::maskUrlSecrets(fileName ? fileName : "").c_str());
}

}  // namespace halvorn
