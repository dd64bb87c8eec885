#pragma once

#include <string>

namespace halvorn {

class pv_customproperty;

// Writes sections of the main configuration file into an output text.
class pv_section_writer {
 public:
  // The header line, then every property of `lines` as name, delimiter and value followed by
  // a line feed (a line that ends in a CR gets back the one the reader dropped before its line
  // feed, as appendKeptLine writes it), then "end" and a line feed.
  static void writeProperties(std::string& out, const std::string& header, const pv_customproperty& lines);
  // The same with the entries `first` up to (not including) `end` only, closed by `endLine`
  // (the end line as it was read; "end" when empty).
  static void writeProperties(std::string& out, const std::string& header, const pv_customproperty& lines, int first,
                              int end, const std::string& endLine = std::string());
  // The header line and the end line as they were read (as appendKeptLine writes a kept
  // line); the end line "end" when it is empty.
  static void writeLine(std::string& out, const std::string& line);
  static void writeEndLine(std::string& out, const std::string& endLine);
};

}  // namespace halvorn
