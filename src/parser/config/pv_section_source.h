#pragma once

#include <string>

#include "core/pv_connection_settings.h"
#include "core/pv_errs.h"

namespace halvorn {

class pv_filesource;

// The lines of the main configuration file (parvex.dat) as its section readers see them.
//
// How a section plugs into pv_datfile:
//  - the section class derives from pv_customproperty, which keeps the section's lines for
//    saving, and offers isSectionAvailable();
//  - it offers `void readSection(pv_section_source& in)`: pv_datfile calls it right after the
//    section's header line; the reader marks the section available and takes its lines with
//    nextSectionLine() until that gives null (the end line is consumed then; pv_datfile takes
//    it with takeEndLine() and writes it back as it was written);
//    errors go to errs() with fileName() as the file name of the messages; reading always
//    goes on with the next line;
//  - pv_datfile writes the section with pv_section_writer::writeProperties (the header line as
//    read, every property as name + delimiter + value + "\n", the end line as read or "end\n"),
//    so a section needs no writer of its own.
//
// A line holds at most lineCapacity - 1 (998) characters. A longer line is handed out cut,
// the file source records 265 and the source ends there (a NUL byte alike, with 267):
// isReadWhole() then is false, and the file object refuses to save what it did not read whole.
class pv_section_source {
 public:
  static constexpr int lineCapacity = 999;

  // `source` must be open; `errs` receives the readers' errors. The object keeps references.
  pv_section_source(pv_filesource& source, pv_errs& errs, std::string fileName,
                    const pv_connection_settings& settings);
  pv_section_source(const pv_section_source&) = delete;
  pv_section_source& operator=(const pv_section_source&) = delete;

  // The next line: leading blanks and tabs skipped, one final CR dropped, the LF not stored.
  // Null at the end of the source. The text stays valid (and may be changed by the caller)
  // until the next call.
  char* nextLine();
  // The line nextLine gave last as it stood, its leading blanks and tabs included (one final
  // CR dropped): for lines that are kept as text, not read.
  const char* rawLine() const;
  // The next line of the current section; null when the line read is the section's end line
  // (that line is consumed) or at the end of the source.
  char* nextSectionLine();
  // The end line nextSectionLine consumed last, as nextLine gave it (any words after "end"
  // included; leading blanks skipped, one final CR dropped and blanks and tabs at its end
  // removed, as for every line a section keeps), and forgets it; empty when none was met since
  // the last call (a section that ran to the end of the source). A save writes it back as it
  // was written.
  std::string takeEndLine();

  bool atEndOfSource() const;
  // False when a line was too long or held a NUL byte and the rest of the source was not
  // read, or when a reader marked lines of it (an "@include" it did not follow) as dropped.
  bool isReadWhole() const;
  // For readers that read further files on behalf of this source ("@include").
  void markNotReadWhole();
  // Whether "@include" lines may name local files: true for a local file, false for a file
  // fetched from the server, whose paths name nothing on this machine.
  bool allowsIncludes() const;
  void setAllowsIncludes(bool allowed);
  // Counts one entry of a section (pv_filesource::countEntry): false, with the source ended,
  // past the settings' entry bound.
  bool countEntry();
  // Number of lines handed out so far (the cut line included).
  int lineNumber() const;

  pv_errs& errs();
  const std::string& fileName() const;
  const pv_connection_settings& settings() const;

  // True for a section's end line: "end" in any letter case followed by a blank, a tab, CR, LF
  // or nothing (the line as nextLine gives it, leading blanks already skipped).
  static bool isEndLine(const char* line);
  // The text between the first and the last double quote of `text` into `out`; with fewer
  // than two double quotes records 1551 (file name, text) when `errs` is given and gives false.
  static bool getStringExcludingQuotes(const char* text, std::string& out, pv_errs* errs,
                                       const std::string& fileName);
  // The rest of a line as a value: leading blanks and tabs skipped; an opening double or
  // single quote is passed over, and then a closing quote (either kind) at the end dropped;
  // the value ends at the end of the text, a CR or LF, or after `maximum` characters.
  static std::string readToEndOfLine(const char* text, int maximum);

 private:
  pv_filesource& source_;
  pv_errs& errs_;
  std::string fileName_;
  const pv_connection_settings& settings_;
  char buffer_[lineCapacity];
  bool ended_ = false;
  bool includeCut_ = false;
  bool allowsIncludes_ = true;
  int lineNumber_ = 0;
  std::string endLine_;
};

}  // namespace halvorn
