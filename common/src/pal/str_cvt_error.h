#pragma once

#include "pal/str_error_base.h"

namespace PAL {

// A text that does not convert to a value. Codes: 0 "No error", 1 "Invalid input",
// 2 "Parsing of input incomplete". Text: "Conversion error: " + code text. Offset is 0.
class StrCvtError : public StrErrorBase {
public:
  StrCvtError(int32_t code, int32_t line, const char* sourceFile);
  std::wstring text() const override;
};

}  // namespace PAL
