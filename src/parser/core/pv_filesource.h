#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "core/pv_connection_settings.h"
#include "core/pv_errs.h"

namespace halvorn {

// Where a configuration reader takes its lines from: a local file, a file fetched from the
// search server (a name beginning with "http:" or "https:"), or a text buffer of the caller.
// Failures are recorded in the error list handed in (256, 265, 267, 269, 2305, 2306, 2308).
// A local name must be a regular file: a named pipe, a device or a folder is refused at once
// with 269 (pv_regular_file.h).
//
// Lines are handed out one at a time with a fixed capacity per reader: a line of up to
// capacity - 1 characters comes whole; a longer one is delivered cut after capacity - 1
// characters, error 265 is recorded and the source ends there, so that isReadWhole() is
// false and the reader's file must not be saved over the original. A NUL byte in a local or
// fetched file ends its line and the source the same way, with error 267. (A caller's buffer
// ends at its first NUL byte by design.)
//
// A fetched file is read within the settings' bounds as well: its reading ends the same way,
// with error 270, when the settings' stop request answers true or their request time limit,
// counted from the start of the fetch, has passed (both looked at every few lines), and when
// its reader counts more entries (countEntry) than the settings allow.
class pv_filesource {
 public:
  // Kinds of `open`, used only for a URL name.
  enum request_kind {
    KIND_URL = 0,         // the URL itself
    KIND_PARVEX_DAT = 1,  // the main configuration file
    KIND_ENZYMES = 2,
    KIND_FRAGMENTATION_RULES = 3,
    KIND_MASSES = 4,
    KIND_MOD_FILE = 5,    // or the substitutions list
    KIND_UNIMOD_XML = 6,  // unpacked
    KIND_TAXONOMY = 7,
  };

  // Keeps `errs` and a copy of `settings` (defaults when null); nothing is open.
  pv_filesource(pv_errs* errs, const pv_connection_settings* settings);
  ~pv_filesource();
  pv_filesource(const pv_filesource&) = delete;
  pv_filesource& operator=(const pv_filesource&) = delete;

  // Drops what was open, then opens `name`: a URL is fetched with the request of `kind`
  // (`substitutions` picks the substitutions list for kind 5), anything else is opened as a
  // local file. True when lines can be read.
  bool open(const char* name, int kind, bool substitutions);
  // Drops what was open, then reads from a copy of the first `length` bytes of `buffer` (up
  // to a NUL byte). False, recording nothing, for a null buffer or a length below 1.
  bool readBuffer(const char* buffer, int length);
  // The next line in `buffer` (at most capacity - 1 characters and a NUL, the LF not stored,
  // a final CR replaced by NUL); `*start` points past its leading blanks and tabs, `*length`
  // counts the characters stored. False at the end of the source.
  bool getLine(char* buffer, int capacity, int* length, char** start);
  // Readers call this for each entry they take (a record of a list file, a database line): past
  // the settings' entry bound the source of a fetched file ends, as above, and false is
  // returned. A local file or a caller's buffer knows no entry bound.
  bool countEntry();
  // True unless a line was cut or held a NUL byte, or the reading was stopped.
  bool isReadWhole() const;
  // True while the lines come from a text (fetched from the server or given by the caller)
  // rather than a local file. A reply without any record (an empty answer, or one of only
  // blank or comment lines) is not the file it stands for: a list file reads it as a list of
  // none that is not saved over its file, the other readers refuse it, where a local file
  // without records is simply empty.
  bool isReply() const;
  // The entry (265 or 267) that ended the source early; empty while it is read whole.
  const pv_errs& stopReason() const;
  void close();

  // 0 none (null or at most 3 characters), 1 local text file, 2 local XML file (ends in
  // "xml"), 3 URL of a text file, 4 URL of an XML file; compared without regard to case.
  static int getSourceType(const char* name);

 private:
  bool fetch(const std::string& name, int kind, bool substitutions);
  int nextChar();
  int peekChar();
  // Ends the source early with error 270 and `why`.
  void stopReading(const std::string& why);
  // False (with the source ended) once the stop request or the time limit says so.
  bool withinBounds();

  pv_errs* errs_;
  pv_connection_settings settings_;
  std::string name_;
  std::string text_;         // fetched or buffered text
  std::size_t textPos_ = 0;
  bool fromText_ = false;
  FILE* file_ = nullptr;
  bool failed_ = false;      // a cut line ended the source
  bool readWhole_ = true;
  pv_errs stopReason_;
  int lineNumber_ = 0;
  bool fetched_ = false;  // the text came from the server: the settings' bounds apply
  std::chrono::steady_clock::time_point deadline_;
  int linesSinceCheck_ = 0;
  int32_t entries_ = 0;
};

}  // namespace halvorn
