#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "chemistry/pv_titled_records.h"
#include "core/pv_errs.h"
#include "core/pv_read_completeness.h"

namespace halvorn {

// The reads of a record file (enzymes, fragmentation rules) append to the records and comment
// blocks held. When a read stops early, what it appended stays, and the file is not read
// whole. This class remembers where those remains lie, so that a later read of the same
// source takes their place instead of adding a second copy of them: after a stopped read and
// a whole re-read, the object holds the file once and may be saved again.
//
// The positions hold while records are only appended or changed in place; a deletion or a
// reset forgets them. A whole re-read that cannot take the place of the remains (their
// positions are forgotten) leaves the file marked as not read whole, so it is never saved
// with the remains beside the whole file.
class pv_read_remains {
 public:
  // Before a read of `source` (empty for a caller's text) begins: when `mark` says that the
  // object holds what a stopped read of that same source left, and their positions still
  // hold, they are removed.
  template <typename Record>
  void readBegins(const pv_read_completeness& mark, const std::string& source, pv_titled_records<Record>& records,
                  std::vector<std::string>& blocks) {
    replacing_ = !source.empty() && mark.isStoppedReadOf(source) && removeFrom(records, blocks);
    start_ = {records.count(), blocks.size()};
  }
  // The source could not be opened, with `records` records and `blocks` comment blocks held:
  // nothing was appended. The remains of an earlier stopped read of it stay where they are.
  void openFailed(pv_read_completeness& mark, const pv_errs& why, const std::string& source, int records,
                  std::size_t blocks);
  // The read ended with `records` records and `blocks` comment blocks held; `why` is null when
  // it went through whole, else the entries that say why it stopped.
  void readEnded(pv_read_completeness& mark, const pv_errs* why, const std::string& source, int records,
                 std::size_t blocks);
  // Records were deleted or the values reset: the positions no longer hold.
  void forget() { held_ = false; }

 private:
  struct position {
    int records = 0;
    std::size_t blocks = 0;
  };

  template <typename Record>
  bool removeFrom(pv_titled_records<Record>& records, std::vector<std::string>& blocks) {
    if (!held_ || records.count() < end_.records || blocks.size() < end_.blocks) return false;
    records.eraseRange(begin_.records, end_.records);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(begin_.blocks),
                 blocks.begin() + static_cast<std::ptrdiff_t>(end_.blocks));
    held_ = false;
    return true;
  }

  bool held_ = false;       // begin_ .. end_ hold what the last stopped read appended
  bool replacing_ = false;  // the running read takes the place of removed remains
  position start_;          // where the running read began
  position begin_;
  position end_;
};

}  // namespace halvorn
