#pragma once

#include <cstdint>

#include "pal/exception.h"

namespace PAL {

// A failure of an operating-system service, carrying a Win32-style error code (the
// platform layer maps the C library's errno values onto these codes).
// Text: the system message text of the code without inserts and trailing " \t\n\r", or
// "Message 0x" + code in lower-case hexadecimal + " not found in the catalog." for a code
// the system table lacks. The lookup goes through one process-wide catalogue with an
// empty domain, created on first use (thread-safe) and destroyed at process exit.
class WindowsError : public Exception {
public:
  WindowsError(uint32_t code, int32_t line, const char* sourceFile);

  std::wstring text() const override;
  uint32_t code() const { return m_code; }

private:
  uint32_t m_code;
};

}  // namespace PAL
