#pragma once

#include <cstdint>
#include <string>

namespace halvorn {

// Reads words and numbers from one line of a configuration file as the C library's scanf
// conversions do ("%Ns" and "%d"), without depending on the locale: white space (blank,
// tab, CR, LF, vertical tab, form feed) before each item is passed over.
class pv_line_scanner {
 public:
  explicit pv_line_scanner(const char* text);

  // A word of at most `maximum` characters; a longer word is split, the rest being read by
  // the next call. False when only white space is left.
  bool readWord(std::string& word, std::size_t maximum);
  // An optionally signed decimal integer (clamped to the 32-bit range). False, with the
  // position unchanged, when no digit follows.
  bool readInt(int32_t& value);
  void skipSpace();
  const char* position() const;

  // The integer that an atoi call would give for `text` (0 when there is none), clamped.
  static int32_t atoi(const char* text);
  static bool isSpace(char c);

 private:
  const char* p_;
};

}  // namespace halvorn
