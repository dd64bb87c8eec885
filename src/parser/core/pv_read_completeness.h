#pragma once

#include <string>

#include "core/pv_errs.h"
#include "core/pv_save_guard.h"

namespace halvorn {

// Whether the last read of a configuration file reached the end of its input, and the errors
// that explain why it did not. A file object whose last read stopped early (a syntax error
// that ends the read, the server's status page, a line cut at the reader's length, a file
// that could not be opened) holds only part of the file, so it refuses to save over it until
// a read goes through whole or its values are reset.
//
// Objects whose reads append to what they hold keep the mark across reads: a later read of
// some other text does not make the part read before it whole. Only a whole read of the very
// source that stopped (`wholeReadOf`) or a reset clears it.
class pv_read_completeness {
 public:
  // A fresh read starts, or the values are reset: whole until told otherwise.
  void readStarted();
  // The read stopped before the end; `why` holds the entries that say why. `source` names
  // what was being read, for `wholeReadOf`.
  void readStopped(const pv_errs& why, const std::string& source = std::string());
  // An appending read of `source` went through to its end: it clears the mark only when the
  // read that stopped was of the same source.
  void wholeReadOf(const std::string& source);
  bool isWhole() const;
  // Whether the object holds the part of `source` that a stopped read left (and of no other
  // source).
  bool isStoppedReadOf(const std::string& source) const;
  // Why the last read stopped; empty while whole.
  const pv_errs& stopReason() const { return why_; }
  // Records in `errs` why a save of `fileName` is refused.
  void recordSaveRefused(pv_errs& errs, const char* fileName) const;

  // The local file `path` as it stands right before it is read, and as a save left it: a save
  // over it is refused when it changed since (pv_save_guard.h). A reset forgets it.
  void stampSource(const std::string& path) { asRead_ = pv_file_stamp::of(path); }
  void stampWritten(const pv_file_stamp& written) { asRead_ = written; }
  const pv_file_stamp& asRead() const { return asRead_; }

 private:
  void clearMark();

  bool whole_ = true;
  pv_errs why_;
  std::string stoppedSource_;
  bool oneStoppedSource_ = true;  // every stopped read since the reset was of stoppedSource_
  pv_file_stamp asRead_;
};

}  // namespace halvorn
