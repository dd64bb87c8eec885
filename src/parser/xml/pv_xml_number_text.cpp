/*
 * Keeps a number's text and its double in step: both are stored together after a successful finite
 * scan and reset together, so a refused text leaves the earlier pair and the have flag untouched.
 */
#include "xml/pv_xml_number_text.h"

#include "core/pv_errs.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

bool pv_xml_number_text::trySet(const std::string& text) {
  double number = 0.0;
  if (!pv_xml_text::scanFiniteDouble(text, number)) return false;
  text_ = text;
  number_ = number;
  have_ = true;
  return true;
}

bool pv_xml_number_text::set(const char* text, const char* name, pv_errs* errs) {
  const std::string value = text == nullptr ? "" : text;
  if (trySet(value)) return true;
  if (errs != nullptr) errs->setError(2053, name, value.c_str());
  return false;
}

void pv_xml_number_text::drop() {
  text_ = "0.0";
  number_ = 0.0;
  have_ = false;
}

}  // namespace halvorn
