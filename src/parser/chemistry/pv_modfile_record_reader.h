#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/pv_errs.h"
#include "chemistry/pv_modification.h"

namespace halvorn {

class pv_filesource;
class pv_masses;

// Reads the records of a mod file from a source: comment and blank lines between records
// gather into comment blocks, each record opens with "Title:" and closes with "*", and its
// lines are kept verbatim in the modification's line list while their values are stored
// into it directly. Errors go to `errs`: 1024 a record whose title an earlier record has (one
// per such record; the read goes on); 1025 a
// record with residue and terminus lines, 1027 a comma in a title, 1028 a malformed line,
// 1029 the end of the file inside a record and 2307 the server's status page, each of which
// ends the read.
class pv_modfile_record_reader {
 public:
  pv_modfile_record_reader(pv_filesource& source, const std::string& fileName, const pv_masses* massFile,
                           pv_errs& errs);

  // False when the read stopped before the end of the source; stopReason() says why.
  bool run();

  // The completed records in file order and the comment block before each, then the
  // trailing block when it is not empty.
  std::vector<std::unique_ptr<pv_modification>>& records() { return records_; }
  std::vector<std::string>& commentBlocks() { return commentBlocks_; }
  int linesRead() const { return linesRead_; }
  const pv_errs& stopReason() const { return why_; }

 private:
  bool nextLine();
  bool startRecord();
  bool takeRecordLine();
  bool finishRecord();
  bool takeLoss(const char* text, double limit, std::vector<double>* into, bool withFlag);
  bool takeResidue(const char* text, int type, bool nTerminus);
  bool takeTerminus(const char* text, int type, bool nTerminus);
  template <typename... Args>
  bool stop(int code, Args... args);
  bool malformed();

  pv_filesource& source_;
  std::string fileName_;
  const pv_masses* massFile_;
  pv_errs& errs_;
  pv_errs why_;
  char buffer_[511];
  char* line_ = buffer_;
  int linesRead_ = 0;

  std::vector<std::unique_ptr<pv_modification>> records_;
  std::vector<std::string> commentBlocks_;
  std::string pending_;
  std::string recordBlock_;
  std::unique_ptr<pv_modification> record_;
  std::set<std::string> titlesSeen_;  // the upper-case titles of the records read
  int residueLines_ = 0;
  int terminusLines_ = 0;
};

}  // namespace halvorn
