/*
 * Builds the message of a failed text-to-value conversion from its code alone.
 */
#include "pal/str_cvt_error.h"

namespace PAL {

// The base class needs an offset; 0 is a filler here, and text() leaves it out.
StrCvtError::StrCvtError(int32_t code, int32_t line, const char* sourceFile)
    : StrErrorBase(code, 0, line, sourceFile)
{
}

std::wstring StrCvtError::text() const
{
  static const wchar_t* const kCodeTexts[] = {L"No error", L"Invalid input",
                                              L"Parsing of input incomplete"};
  const int32_t c = code();
  const std::wstring codeText = (c >= 0 && c < 3) ? kCodeTexts[c] : unknownCodeText();
  return L"Conversion error: " + codeText;
}

}  // namespace PAL
