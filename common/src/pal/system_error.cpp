#include "pal/system_error.h"

#include <cstring>

#include "pal/utf8_lenient.h"

namespace PAL {

SystemError::SystemError(int32_t errnum, int32_t line, const char* sourceFile)
    : Exception(line, sourceFile), m_errnum(errnum)
{
}

std::wstring SystemError::text() const
{
  char buffer[256] = {};
  // The GNU strerror_r returns a pointer to the text, which may or may not be `buffer`.
  const char* text = strerror_r(m_errnum, buffer, sizeof buffer);
  return utf8ToWideLenient(text != nullptr ? text : "");
}

}  // namespace PAL
