#pragma once

#include <string>

namespace halvorn {

class pv_errs;

// A number member kept twice: the text as read or set, which is what is written back, and
// the double it reads as, which is what computations use. Default "0.0" and 0.0.
class pv_xml_number_text {
 public:
  bool have() const { return have_; }
  const std::string& text() const { return text_; }
  double number() const { return number_; }
  // Stores the text and its number when a finite double reads from its beginning; otherwise
  // changes nothing and records 2053 with `name` and the text in `errs` (when given).
  bool set(const char* text, const char* name, pv_errs* errs);
  // As set, but records nothing.
  bool trySet(const std::string& text);
  void drop();

 private:
  std::string text_ = "0.0";
  double number_ = 0.0;
  bool have_ = false;
};

}  // namespace halvorn
