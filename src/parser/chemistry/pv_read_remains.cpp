/*
 * Notes where a stopped read's records and blocks lie, so that readBegins can remove them later.
 */
#include "chemistry/pv_read_remains.h"

namespace halvorn {

void pv_read_remains::openFailed(pv_read_completeness& mark, const pv_errs& why, const std::string& source,
                                 int records, std::size_t blocks) {
  if (!mark.isStoppedReadOf(source)) {
    held_ = true;
    // An empty range: nothing was appended, so a later whole read removes nothing yet still counts
    // as a replacement.
    begin_ = end_ = {records, blocks};
  }
  mark.readStopped(why, source);
}

void pv_read_remains::readEnded(pv_read_completeness& mark, const pv_errs* why, const std::string& source,
                                int records, std::size_t blocks) {
  if (why == nullptr) {
    if (replacing_) mark.wholeReadOf(source);
    replacing_ = false;
    return;
  }
  mark.readStopped(*why, source);
  held_ = true;
  begin_ = start_;
  end_ = {records, blocks};
  replacing_ = false;
}

}  // namespace halvorn
