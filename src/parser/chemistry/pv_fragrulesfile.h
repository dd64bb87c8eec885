#pragma once

#include <string>
#include <vector>

#include "core/pv_connection_settings.h"
#include "core/pv_errors.h"
#include "chemistry/pv_fragmentationrules.h"
#include "chemistry/pv_read_remains.h"
#include "core/pv_read_completeness.h"
#include "chemistry/pv_titled_records.h"

namespace halvorn {

class pv_filesource;

// The search server's fragmentation rules file ("../config/fragmentation_rules"): one
// instrument per record, opened by "title:" and the instrument's name, holding series
// numbers, "minInternalMass" and "maxInternalMass" lines, closed by a line beginning with
// "*". Comment and blank lines between instruments are kept in blocks (block i stands before
// instrument i) so that a save puts them back.
//
// Read from a local file or from the server (a name beginning with "http:" or "https:",
// asked for as PV_FRAGMENTATION_RULES); each read appends to the instruments held. Failures
// go to the error list, never thrown: 512 with a text for every finding (instruments that
// fail their check are repaired where they can be and appended all the same), 2307 the
// server's status page (ends the read), 265 a line longer than 126 characters (ends the
// read), 512 "No instrument in the text" for an answer from the server without any
// instrument (ends the read). After a read that ended early the object refuses to save until
// a read of the same file goes through whole (it takes the place of what the stopped read
// left, pv_read_remains) or defaultValues. Saving writes beside the file and renames over it.
class pv_fragrulesfile : public pv_errors {
 public:
  pv_fragrulesfile();
  // Copies the settings when given, stores the name, then read_file.
  pv_fragrulesfile(const char* fileName, const pv_connection_settings* settings);
  pv_fragrulesfile(const pv_fragrulesfile& src);
  pv_fragrulesfile& operator=(const pv_fragrulesfile& src);
  virtual ~pv_fragrulesfile();

  void copyFrom(const pv_fragrulesfile* src);
  // Clears the errors, the instruments and the comment blocks; restores the default name.
  void defaultValues();

  bool read_file();
  bool save_file();

  std::string getFileName() const;
  void setFileName(const char* name);
  pv_connection_settings getConnectionSettings() const;
  void setConnectionSettings(const pv_connection_settings& settings);

  int getNumberOfInstruments() const;
  // Owned by this object; null outside 0 .. count - 1.
  const pv_fragmentationrules* getInstrumentByNumber(int index) const;
  // The title, or an empty string outside 0 .. count - 1.
  std::string getInstrumentName(int index) const;
  // The first instrument titled `name` ignoring case, or null.
  const pv_fragmentationrules* getInstrumentByName(const char* name) const;
  // An instrument is taken only when a read of its lines gives it back as it is: valid (the
  // reader would repair a series without the one it needs, both 2+ rules, or masses out of
  // order), with a title the reader keeps, and lines the reader takes as they stand. Otherwise
  // false and nothing changes.
  bool appendInstrument(const pv_fragmentationrules* instrument);
  bool updateInstrumentByNumber(int index, pv_fragmentationrules instrument);
  bool updateInstrumentByName(const char* name, pv_fragmentationrules instrument);
  // Deletes the instrument and folds its comment block into a neighbour.
  bool deleteInstrumentByNumber(int index);
  bool deleteInstrumentByName(const char* name);
  // Deletes every instrument; the comment blocks stay.
  void clearInstruments();

 private:
  // Appends the instruments of `source`; false, with the reasons in `why`, when the read
  // stopped early or left lines out.
  bool readFrom(pv_filesource& source, pv_errs& why);
  void takeInternalMass(pv_fragmentationrules& instrument, const char* line);
  static bool readsBack(const pv_fragmentationrules& instrument);

  std::string fileName_;
  pv_titled_records<pv_fragmentationrules> instruments_;
  std::vector<std::string> commentBlocks_;
  pv_connection_settings connectionSettings_;
  pv_read_completeness completeness_;
  pv_read_remains remains_;
};

}  // namespace halvorn
