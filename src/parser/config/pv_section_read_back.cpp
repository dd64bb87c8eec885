#include "config/pv_section_read_back.h"

#include "config/pv_section_source.h"
#include "core/pv_connection_settings.h"
#include "core/pv_errs.h"
#include "core/pv_filesource.h"

namespace halvorn {

void pv_section_read_back::readText(const std::string& text, const std::function<void(pv_section_source&)>& read) {
  pv_errs errs;
  pv_connection_settings settings;
  pv_filesource source(&errs, &settings);
  if (!source.readBuffer(text.c_str(), static_cast<int>(text.size()))) return;
  pv_section_source in(source, errs, "section", settings);
  // A section read from a text follows no "@include" line: the lines kept are what is compared.
  in.setAllowsIncludes(false);
  if (in.nextLine() == nullptr) return;  // the header line
  read(in);
}

}  // namespace halvorn
