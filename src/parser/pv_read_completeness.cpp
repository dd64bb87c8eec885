#include "pv_read_completeness.h"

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
  (void)fileName;
  errs.appendErrors(why_);
  // HAND-OVER: the error table is gaining one code for "save refused because the file was not
  // read whole" (beside 265). Once it is there, record it here with `fileName`; this is the
  // only place the enzymes and fragmentation-rules files record a refused save.
}

}  // namespace halvorn
