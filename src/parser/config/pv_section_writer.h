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
  // The same with the entries `first` up to (not including) `end` only.
  static void writeProperties(std::string& out, const std::string& header, const pv_customproperty& lines, int first,
                              int end);
};

}  // namespace halvorn
