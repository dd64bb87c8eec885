#pragma once

#include <functional>
#include <string>

namespace halvorn {

class pv_section_source;

// What a read of a section gives back: the setters of the main configuration file's sections
// hold a value only when the section's own reader, given the lines the setter writes, gives
// that value back; otherwise they refuse it (false, nothing changed). So no value can write a
// line of another section, be cut or split by the reader, or be replaced by a default.
//
// A section type plugs in with what pv_datfile uses: a copy constructor, operator=, a default
// constructor, `void readSection(pv_section_source&)`, and its text as a save writes it
// (`sectionText`, the header line first).
class pv_section_read_back {
 public:
  // Runs `read` over `text` (a section's header line, its lines and its end line) as the main
  // file's reader would hand the lines over, with a scratch error list.
  static void readText(const std::string& text, const std::function<void(pv_section_source&)>& read);

  // Applies `change` to a copy of `section` (false from it refuses), reads the copy's text back
  // into a fresh section, and asks `accept` whether the read gives back what was asked; `accept`
  // may take values from the read into the copy (a value held as the reader gives it back).
  // The read's own text must be the copy's, so that a save of the read writes the same bytes.
  // Only then does `section` take the copy.
  template <typename Section, typename Text, typename Change, typename Accept>
  static bool change(Section& section, Text sectionText, Change change, Accept accept) {
    Section candidate(section);
    if (!change(candidate)) return false;
    Section read;
    readText(sectionText(candidate), [&read](pv_section_source& in) { read.readSection(in); });
    if (!accept(read, candidate) || sectionText(read) != sectionText(candidate)) return false;
    section = candidate;
    return true;
  }

  // The same for a section kept as property lines (pv_customproperty), whose text is its lines.
  template <typename Section, typename Change, typename Accept>
  static bool changeLines(Section& section, Change change, Accept accept) {
    return pv_section_read_back::change(section, &propertyText<Section>, change, accept);
  }

  // The text of a section kept as property lines, as a save writes it.
  template <typename Section>
  static std::string propertyText(const Section& section);
};

}  // namespace halvorn

#include "config/pv_section_writer.h"

namespace halvorn {

template <typename Section>
std::string pv_section_read_back::propertyText(const Section& section) {
  std::string text;
  pv_section_writer::writeProperties(text, "Section", section);
  return text;
}

}  // namespace halvorn
