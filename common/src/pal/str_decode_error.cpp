/*
 * Builds the message of a decoding failure from its code and offset.
 */
#include "pal/str_decode_error.h"

namespace PAL {

StrDecodeError::StrDecodeError(int32_t code, uint32_t offset, int32_t line, const char* sourceFile)
    : StrErrorBase(code, offset, line, sourceFile)
{
}

std::wstring StrDecodeError::text() const
{
  static const wchar_t* const kCodeTexts[] = {
      L"No error",          L"Input buffer exhausted",  L"Output buffer exhausted",
      L"Illegal character", L"Excessive padding",       L"Invalid escape sequence",
      L"Unescaped special character"};
  const int32_t c = code();
  // The bound 7 must match the table's length. Code 3 at offset 12 gives "Decoding error: Illegal
  // character (offset 12)".
  const std::wstring codeText = (c >= 0 && c < 7) ? kCodeTexts[c] : unknownCodeText();
  return L"Decoding error: " + codeText + offsetText();
}

}  // namespace PAL
