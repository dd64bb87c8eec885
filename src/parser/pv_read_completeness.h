#pragma once

#include "pv_errs.h"

namespace halvorn {

// Whether the last read of a configuration file reached the end of its input, and the errors
// that explain why it did not. A file object whose last read stopped early (a syntax error
// that ends the read, the server's status page, a line cut at the reader's length) holds only
// part of the file, so it refuses to save over it until a read goes through whole or its
// values are reset.
class pv_read_completeness {
 public:
  // A new read starts: whole until told otherwise.
  void readStarted();
  // The read stopped before the end; `why` holds the entries that say why.
  void readStopped(const pv_errs& why);
  bool isWhole() const;
  // Records in `errs` why a save of `fileName` is refused.
  void recordSaveRefused(pv_errs& errs, const char* fileName) const;

 private:
  bool whole_ = true;
  pv_errs why_;
};

}  // namespace halvorn
