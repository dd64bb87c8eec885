#include "config/pv_section_writer.h"

#include "core/pv_customproperty.h"

namespace halvorn {

void pv_section_writer::writeProperties(std::string& out, const std::string& header,
                                        const pv_customproperty& lines) {
  writeProperties(out, header, lines, 0, lines.getNumberOfProperties());
}

void pv_section_writer::writeProperties(std::string& out, const std::string& header, const pv_customproperty& lines,
                                        int first, int end) {
  out += header;
  out += '\n';
  const int count = end < lines.getNumberOfProperties() ? end : lines.getNumberOfProperties();
  for (int i = first < 0 ? 0 : first; i < count; ++i) {
    out += lines.getPropertyName(i);
    out += lines.getDelimiterByNumber(i);
    out += lines.getPropValStringByNumber(i);
    out += '\n';
  }
  out += "end\n";
}

}  // namespace halvorn
