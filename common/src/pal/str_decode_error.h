#pragma once

#include "pal/str_error_base.h"

namespace PAL {

// A failure decoding an encoded text (base64, escapes). Codes: 0 "No error",
// 1 "Input buffer exhausted", 2 "Output buffer exhausted", 3 "Illegal character",
// 4 "Excessive padding", 5 "Invalid escape sequence", 6 "Unescaped special character".
// Text: "Decoding error: " + code text + " (offset " + offset + ")".
class StrDecodeError : public StrErrorBase {
public:
  StrDecodeError(int32_t code, uint32_t offset, int32_t line, const char* sourceFile);
  std::wstring text() const override;
};

}  // namespace PAL
