/*
 * Searches and deletes modification file names by position, with -1 as the index that means no
 * match.
 */
#include "xml/pv_quant_modgroup.h"

#include "xml/pv_xml_text.h"

namespace halvorn {

int pv_quant_modgroup::findModFile(const char* name) const {
  if (name == nullptr) return -1;
  for (std::size_t i = 0; i < modFiles_.size(); ++i) {
    if (pv_xml_text::equalsNoCase(modFiles_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

bool pv_quant_modgroup::deleteModFile(int index) {
  // Rejecting negative indexes lets a failed findModFile result be passed straight in.
  if (index < 0 || index >= getNumberOfModFiles()) return false;
  modFiles_.erase(modFiles_.begin() + index);
  return true;
}

}  // namespace halvorn
