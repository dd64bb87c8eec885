/*
 * Builds the message of a character set conversion failure from its code and offset.
 */
#include "pal/str_code_cvt_error.h"

namespace PAL {

StrCodeCvtError::StrCodeCvtError(int32_t code, uint32_t offset, int32_t line, const char* sourceFile)
    : StrErrorBase(code, offset, line, sourceFile)
{
}

std::wstring StrCodeCvtError::text() const
{
  static const wchar_t* const kCodeTexts[] = {L"No error", L"Input buffer exhausted",
                                              L"Character sequence invalid or has no mapping"};
  const int32_t c = code();
  // The range test guards the table index: code 2 picks the last entry, while 3 or -1 gives
  // "Unknown error 3" or "Unknown error -1".
  const std::wstring codeText = (c >= 0 && c < 3) ? kCodeTexts[c] : unknownCodeText();
  return L"Code conversion error: " + codeText + offsetText();
}

}  // namespace PAL
