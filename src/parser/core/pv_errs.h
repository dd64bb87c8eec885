#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace file {
class Folder;
}
}  // namespace plat

namespace halvorn {

// The error list of the parser library: the library never throws across its interface,
// it records what went wrong here and the caller asks afterwards.
//
// Entries are made by code from the library's error table (pv_error_table.h), which gives
// each code a severity and a printf format filled with the recorder's arguments (the text
// is cut to 2047 characters). A code that is not in the table records nothing. An entry
// whose severity is greater than the logging level is not recorded (setErrorPlusErrno
// records it all the same). When combining is on, a code equal to the codes of the last two
// entries counts as a repeat of the last one instead of a new entry. With a logging file
// set, every recording whose severity is not greater than the level appends one line to
// that file (opened, appended and closed per line by the one open for writing, as a file
// written in place: only a regular file of one name is written, never the target of a
// symbolic link, never a named pipe; a log in a folder held by descriptor is opened there by
// its plain name, whatever the folder's path leads to since). A line that
// cannot be written is reported by an entry 271 (recorded whatever the level, never logged)
// with the operating system's text, put just before the entry whose line it is: the entry
// being recorded stays the last one, so getLastError gives the caller's code.
//
// Entries are named by a 1-based index; -1 names the last one. An index that names no
// entry (0, below -1, past the end, or -1 on an empty list) gives the neutral value of
// each getter. The list belongs to one thread at a time.
class pv_errs {
 public:
  enum msg_sev : int32_t {
    sev_error = 1,    // makes the holder invalid
    sev_warning = 2,  // the default logging level
    sev_info = 3,
    sev_debug1 = 4,
    sev_debug2 = 5,
    sev_debug3 = 6,
  };

  pv_errs();
  pv_errs(const pv_errs& other);
  pv_errs& operator=(const pv_errs& other);
  ~pv_errs();

  // Records `code`, the further arguments filling its format.
  void setError(int code, ...);
  // The same, with a session name and user id for the log line.
  void setError(const std::string& sessionName, int userId, int code, ...);
  // Records `code` whatever the logging level; the text ends with the operating system's
  // description of errno as it was at the call: "<text>. OS returned the following error: <os text>".
  void setErrorPlusErrno(int code, ...);

  // Appends every entry of `other` as it is: nothing is combined, filtered or logged.
  void appendErrors(const pv_errs& other);
  // The same for the entries of `other` whose code `which` takes.
  void appendErrors(const pv_errs& other, const std::function<bool(int code)>& which);
  // Removes every entry; logging file, level and combining stay.
  void clearAllErrors();

  int getNumberOfErrors() const;
  int getErrorNumber(int index) const;           // 0 when no entry
  int getLastError() const;                      // 0 when empty
  std::string getErrorString(int index) const;   // with " (Error repeated %d times)" for repeats
  std::string getLastErrorString() const;
  msg_sev getErrorSeverity(int index) const;     // 2 when no entry
  int getErrorRepeats(int index) const;          // 0 when no entry
  // False when any entry has severity 1.
  bool isValid() const;

  // A logging file written anew gets `newFileMode` (less the umask). `onCreate`, when given, is
  // handed a logging file that the writing of a line has just made, before the line is
  // written (to give it an owner or mode); a file that was there is never handed to it.
  void setLoggingFile(const std::string& fileName, msg_sev level, mode_t newFileMode = 0666,
                      std::function<void(int fd)> onCreate = nullptr);
  // The same for the log `name` (a plain name) in `folder`, held open by descriptor and shared
  // by the copies of this list; `shownName` names the log in messages.
  void setLoggingFileIn(std::shared_ptr<const plat::file::Folder> folder, const std::string& name,
                        const std::string& shownName, msg_sev level, mode_t newFileMode,
                        std::function<void(int fd)> onCreate);
  void setLoggingLevel(msg_sev level);
  msg_sev getLoggingLevel() const;
  void setCombineRepeats(bool combine);
  bool getCombineRepeats() const;

  // True when the stream's error indicator is set; records nothing.
  bool anyIoErrors(FILE* stream) const;

 private:
  void _setError(int code, const std::string& message, msg_sev severity, const std::string& sessionName,
                 int userId);
  int _lookUpError(int code) const;
  void recordFromTable(int code, const std::string& sessionName, int userId, va_list args);
  int entryPosition(int index) const;
  // False, with errno set, when the line could not be written whole.
  // `notRegular` tells a path that names no regular file of one name from other failures.
  bool writeLogLine(int code, const std::string& message, msg_sev severity, const std::string& sessionName,
                    int userId, bool& notRegular) const;
  void pushEntry(int code, const std::string& message, msg_sev severity);
  // Records a secondary entry (trouble met while recording the last one) just before the last
  // entry; the same entry there already counts as a repeat.
  void recordBesideLast(int code, const std::string& message, msg_sev severity);

  std::vector<int32_t> codes_;
  std::vector<std::string> messages_;
  std::vector<msg_sev> severities_;
  std::vector<int32_t> repeats_;
  std::string loggingFile_;
  std::shared_ptr<const plat::file::Folder> loggingFolder_;  // null: loggingFile_ is a path
  std::string loggingName_;                                  // the plain name in loggingFolder_
  msg_sev loggingLevel_ = sev_warning;
  mode_t loggingFileMode_ = 0666;
  std::function<void(int)> onLogFileCreated_;
  bool combineRepeats_ = true;
};

}  // namespace halvorn
