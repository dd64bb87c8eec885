#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PAL {

class MsgCatalog;

// A catalogue message: a message id (0 = no message) with positional argument texts.
// Argument N replaces the token "%N" of the catalogue text when the message is rendered
// with format(). Every arg() appends one argument and returns the message, so arguments
// are chained in order: the first arg() supplies %1, the second %2, and so on.
// Numbers are formatted in the classic locale.
class Message {
public:
  // Id 0, no arguments.
  Message();
  // `id` must not be 0, else AssertFailure "msg_id is 0" (msgcatalog, line 229).
  explicit Message(uint32_t id);

  uint32_t id() const { return m_id; }
  const std::vector<std::wstring>& arguments() const { return m_arguments; }

  // The text, right-aligned with spaces in a field of `width` characters when width > 0
  // (a longer text is kept whole).
  Message& arg(const std::wstring& text, int width = 0);
  Message& arg(const wchar_t* text, int width = 0);

  // An integer; width > 0 right-aligns it with spaces; base 8, 10 or 16 (lower-case
  // digits), any other base gives decimal; showBase prefixes 0 (octal) or 0x (hex).
  // Values up to 32 bits are formatted as 32-bit numbers (so -1 in hexadecimal is
  // ffffffff); long and long long as 64-bit numbers.
  Message& arg(short value, int width = 0, int base = 10, bool showBase = false);
  Message& arg(int value, int width = 0, int base = 10, bool showBase = false);
  Message& arg(unsigned int value, int width = 0, int base = 10, bool showBase = false);
  Message& arg(long value, int width = 0, int base = 10, bool showBase = false);
  Message& arg(unsigned long value, int width = 0, int base = 10, bool showBase = false);
  Message& arg(long long value, int width = 0, int base = 10, bool showBase = false);
  Message& arg(unsigned long long value, int width = 0, int base = 10, bool showBase = false);

  // A floating-point value: style 'e' scientific, 'f' fixed, 'g' general; any other style
  // is AssertFailure "Invalid style parameter." (msgcatalog, line 380) and appends nothing.
  // precision >= 0 sets the precision (negative keeps 6); width > 0 right-aligns with
  // spaces; showPoint forces the decimal point. No text is ever inf or nan: an infinity is
  // written as the largest finite value of its sign, nan as 0.
  Message& arg(double value, int precision = -1, char style = 'g', int width = 0,
               bool showPoint = false);

  // The rendered text: empty for id 0; otherwise the catalogue text of the id with, for
  // N = 1, 2, ... in argument order, the first occurrence of "%N" in the catalogue text
  // replaced by argument N. Tokens are searched only in the catalogue's own text, never
  // inside argument texts already inserted. A token that does not occur is skipped (its
  // argument dropped); a token that occurs twice is replaced only at its first occurrence;
  // "%1" also matches the start of "%10", the first occurrence winning.
  std::wstring format(const MsgCatalog& catalog) const;
  // The same text written into `out` (its capacity reused; the previous content replaced).
  void formatInto(const MsgCatalog& catalog, std::wstring& out) const;

private:
  Message& appendSigned(int64_t value, bool wide, int width, int base, bool showBase);
  Message& appendUnsigned(uint64_t value, bool wide, int width, int base, bool showBase);

  uint32_t m_id;
  std::vector<std::wstring> m_arguments;
};

}  // namespace PAL
