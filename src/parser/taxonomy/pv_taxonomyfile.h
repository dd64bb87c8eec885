#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pv_connection_settings.h"
#include "core/pv_errors.h"
#include "core/pv_save_guard.h"
#include "taxonomy/pv_taxonomychoice.h"

namespace halvorn {

class pv_filesource;

// The search server's list of taxonomy choices ("../config/taxonomy"): records that begin
// with "Title:", hold "Include:" and "Exclude:" lines of comma-separated taxonomy ids, and
// end with a line beginning with "*" or "end"; comment and blank lines between records are
// kept in blocks so that a save puts them back where they stood.
//
// Read from a local file, from the server (a name beginning with "http:" or "https:", asked
// for as PV_TAXONOMY) or from a buffer. Failures go to the error list, never thrown:
// 2307 status page instead of the file, 2817 a record that does not begin with "Title:",
// 2819 an id that cannot be read (ends that line only), 2820 a record without its end,
// 265 a line longer than 1022 characters (reading ends there), and the source's 256, 2305,
// 2306, 2308. 2307, 2817 and 2820 end the reading; entries read before stay.
//
// A file that was not read whole is never saved over: after a read that stopped before the
// end of its input (2307, 2817, 2820, 265, 267, or a source that could not be opened),
// save_file records 266 and writes nothing until a new read or defaultValues. A text of
// nothing but blank and comment lines, given to read_buffer or fetched from the server, reads
// as a valid list of no choice that is not read whole: save_file refuses it with 266 and 2817
// "the end of the text" as the reason (a local file without choices is read whole and saved).
// Any other line before the first record (a login page, a one-line error text, an XML or JSON
// error of the server) is 2817 and ends the reading. A text beginning with a NUL byte is 267. An object
// that was never read may be saved, so a caller who wants an empty file calls defaultValues
// and saves. Saving writes a temporary file beside
// the target and renames it over the target, so a failed save leaves the old file.
class pv_taxonomyfile : public pv_errors {
 public:
  pv_taxonomyfile();
  // Stores the name, copies the settings when given, then read_file.
  pv_taxonomyfile(const char* fileName, const pv_connection_settings* settings);
  pv_taxonomyfile(const pv_taxonomyfile& src);
  pv_taxonomyfile& operator=(const pv_taxonomyfile& src);
  virtual ~pv_taxonomyfile();

  // Clears this object's errors, entries and comment blocks, then copies the file name, the
  // comment blocks, every entry and the connection settings.
  void copyFrom(const pv_taxonomyfile* src);
  // Clears the errors, deletes the entries, sets the default file name when the name is
  // empty, empties the comment blocks.
  void defaultValues();

  bool read_file();
  bool read_buffer(const char* text);
  bool save_file();

  std::string getFileName() const;
  void setFileName(const char* name);
  pv_connection_settings getConnectionSettings() const;
  void setConnectionSettings(const pv_connection_settings& settings);

  int getNumberOfEntries() const;
  // Owned by this object; the index must lie in 0 .. count - 1.
  const pv_taxonomychoice* getEntryByNumber(int index) const;
  // The first entry whose title equals `title` ignoring case, or null.
  const pv_taxonomychoice* getEntryByName(const char* title) const;
  // A choice is taken only when a read of its lines gives it back as it is (a title the
  // reader keeps, lines that fit); otherwise false and nothing changes.
  bool appendEntry(const pv_taxonomychoice* entry);
  void clearEntries();

 private:
  static bool readsBack(const pv_taxonomychoice& entry);
  // False when the reading stopped before the end of the source.
  bool readFrom(pv_filesource& source);
  bool readRecord(pv_filesource& source, char* buffer, int capacity, const char* titleLine);
  void readIdList(pv_taxonomychoice& choice, const char* line, bool include);
  bool nextLine(pv_filesource& source, char* buffer, int capacity, char** start);

  std::vector<pv_taxonomychoice*> entries_;
  std::string fileName_;
  std::vector<std::string> commentBlocks_;
  pv_connection_settings connectionSettings_;
  bool readWhole_ = true;  // false after a read that stopped before the end of its input
  pv_file_stamp asRead_;   // the local file as the last read or save left it (pv_save_guard.h)
};

}  // namespace halvorn
