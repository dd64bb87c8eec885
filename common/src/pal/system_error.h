#pragma once

#include <cstdint>

#include "pal/exception.h"

namespace PAL {

// A failure reported by the C run-time library with an error number.
// Text: the C library's text of the number (strerror_r, which is thread-safe and does not
// depend on a locale set by the program), as UTF-16.
class SystemError : public Exception {
public:
  SystemError(int32_t errnum, int32_t line, const char* sourceFile);

  std::wstring text() const override;
  int32_t errnum() const { return m_errnum; }

private:
  int32_t m_errnum;
};

}  // namespace PAL
