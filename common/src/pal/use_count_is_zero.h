#pragma once

#include "pal/exception.h"

namespace PAL {

// A strong reference was asked for on an object whose last strong reference has gone.
// Text: "PAL::UseCountIsZero".
class UseCountIsZero : public Exception {
public:
  UseCountIsZero(int32_t line, const char* sourceFile);
  std::wstring text() const override;
};

}  // namespace PAL
