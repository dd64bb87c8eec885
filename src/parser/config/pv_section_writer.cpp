#include "config/pv_section_writer.h"

#include "core/pv_customproperty.h"
#include "core/pv_text_utils.h"

namespace halvorn {

void pv_section_writer::writeProperties(std::string& out, const std::string& header,
                                        const pv_customproperty& lines) {
  writeProperties(out, header, lines, 0, lines.getNumberOfProperties());
}

void pv_section_writer::writeLine(std::string& out, const std::string& line) { appendKeptLine(out, line.c_str()); }

void pv_section_writer::writeEndLine(std::string& out, const std::string& endLine) {
  writeLine(out, endLine.empty() ? std::string("end") : endLine);
}

void pv_section_writer::writeProperties(std::string& out, const std::string& header, const pv_customproperty& lines,
                                        int first, int end, const std::string& endLine) {
  writeLine(out, header);
  const int count = end < lines.getNumberOfProperties() ? end : lines.getNumberOfProperties();
  for (int i = first < 0 ? 0 : first; i < count; ++i) {
    // A line read with a CR at its end had one more before its line feed, which the file
    // source dropped: it is written back, so that a save takes none away.
    const std::string line =
        lines.getPropertyName(i) + lines.getDelimiterByNumber(i) + lines.getPropValStringByNumber(i);
    appendKeptLine(out, line.c_str());
  }
  writeEndLine(out, endLine);
}

}  // namespace halvorn
