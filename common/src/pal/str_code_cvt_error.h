#pragma once

#include "pal/str_error_base.h"

namespace PAL {

// A failure converting between character sets. Codes: 0 "No error",
// 1 "Input buffer exhausted", 2 "Character sequence invalid or has no mapping".
// Text: "Code conversion error: " + code text + " (offset " + offset + ")".
class StrCodeCvtError : public StrErrorBase {
public:
  StrCodeCvtError(int32_t code, uint32_t offset, int32_t line, const char* sourceFile);
  std::wstring text() const override;
};

}  // namespace PAL
