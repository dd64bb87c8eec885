#pragma once

#include <string>
#include <vector>

#include "core/pv_connection_settings.h"
#include "chemistry/pv_enzyme.h"
#include "core/pv_errors.h"
#include "chemistry/pv_read_remains.h"
#include "core/pv_read_completeness.h"
#include "chemistry/pv_titled_records.h"

namespace halvorn {

class pv_filesource;

// The search server's enzymes file ("../config/enzymes"): records that begin with a
// "Title:" line, hold the cutter lines ("Cleavage", "Restrict", "Cterm", "Nterm", each for
// cutter 0 or with an index 0 to 4 in brackets), "Independent:" and "SemiSpecific:", and end
// with a line beginning with "*". Comment and blank lines between records are kept in blocks
// (block i stands before enzyme i) so that a save puts them back.
//
// Read from a local file, from the server (a name beginning with "http:" or "https:", asked
// for as PV_ENZYMES) or from a buffer; each read appends to the enzymes held. Failures go to
// the error list, never thrown: 1280 syntax (some end the read), 1281 a record that does not
// begin with its title, 2307 the server's status page, 265 a line longer than 510 characters,
// and the source's open and fetch errors. A text of nothing but blank and comment lines, given
// to read_buffer or fetched from the server, reads as a valid list of no enzyme whose read
// counts as stopped: save_file refuses it with 1281 "the end of the text" as the reason (a
// local file without records is read whole and saved). Any other line before the first record
// (a login page, a one-line error text, an XML or JSON error of the server) is 1281 and ends
// the read. A text beginning with a NUL byte is 267. A read that stopped early keeps the
// enzymes appended before, and the object then refuses to save (the reasons are recorded again)
// until a read of the same file goes through whole (it takes the place of what the stopped
// read left, pv_read_remains) or defaultValues. Saving writes beside the file and
// renames over it, so a failed save leaves the old file.
class pv_enzymefile : public pv_errors {
 public:
  pv_enzymefile();
  // Copies the settings when given, stores the name, then read_file.
  pv_enzymefile(const char* fileName, const pv_connection_settings* settings);
  pv_enzymefile(const pv_enzymefile& src);
  pv_enzymefile& operator=(const pv_enzymefile& src);
  virtual ~pv_enzymefile();

  // defaultValues, then copies of the enzymes, the comment blocks, the none-found flag, the
  // file name and the connection settings.
  void copyFrom(const pv_enzymefile* src);
  // Clears the errors, the enzymes, the comment blocks and the none-found flag; restores the
  // default file name.
  void defaultValues();

  bool read_file();
  bool read_buffer(const char* text);
  bool save_file();

  std::string getFileName() const;
  void setFileName(const char* name);
  pv_connection_settings getConnectionSettings() const;
  void setConnectionSettings(const pv_connection_settings& settings);

  int getNumberOfEnzymes() const;
  // Owned by this object; null outside 0 .. count - 1.
  const pv_enzyme* getEnzymeByNumber(int index) const;
  // The first enzyme titled `name` ignoring case; null when none is, and for "NONE".
  const pv_enzyme* getEnzymeByName(const char* name) const;
  bool isNoneFound() const;
  // An enzyme is taken only when a read of its lines gives it back as it is (a title, cutters
  // the reader takes, lines that fit); otherwise false and nothing changes.
  bool appendEnzyme(const pv_enzyme* enzyme);
  bool updateEnzymeByNumber(int index, pv_enzyme enzyme);
  bool updateEnzymeByName(const char* name, pv_enzyme enzyme);
  // Deletes the enzyme and folds its comment block into a neighbour.
  bool deleteEnzymeByNumber(int index);
  bool deleteEnzymeByName(const char* name);
  // Deletes every enzyme; the comment blocks stay.
  void clearEnzymes();

 private:
  class record_reader;
  void appendRead(const pv_enzyme& enzyme);
  static bool readsBack(const pv_enzyme& enzyme);

  // Appends the records of `source`; `sourceName` names it for the read's completeness mark
  // (empty for a caller's buffer).
  void readFrom(pv_filesource& source, const std::string& sourceName);

  std::string fileName_;
  pv_titled_records<pv_enzyme> enzymes_;
  std::vector<std::string> commentBlocks_;
  bool noneFound_ = false;
  pv_connection_settings connectionSettings_;
  pv_read_completeness completeness_;
  pv_read_remains remains_;
};

}  // namespace halvorn
