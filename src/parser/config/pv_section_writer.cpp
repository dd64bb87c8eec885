#include "config/pv_section_writer.h"

#include "core/pv_customproperty.h"

namespace halvorn {

void pv_section_writer::writeProperties(std::string& out, const std::string& header,
                                        const pv_customproperty& lines) {
  out += header;
  out += '\n';
  const int count = lines.getNumberOfProperties();
  for (int i = 0; i < count; ++i) {
    out += lines.getPropertyName(i);
    out += lines.getDelimiterByNumber(i);
    out += lines.getPropValStringByNumber(i);
    out += '\n';
  }
  out += "end\n";
}

}  // namespace halvorn
