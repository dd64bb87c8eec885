/*
 * Keeps the position of a throw and renders it on request: "event" and 25 give "event:25".
 */
#include "pal/exception.h"

namespace PAL {

Exception::Exception(int32_t line, const char* sourceFile) : m_line(line), m_sourceFile(sourceFile) {}

Exception::~Exception() = default;

std::wstring Exception::location() const
{
  std::wstring result;
  if (m_sourceFile != nullptr) {
    // The cast keeps bytes above 127 from turning negative before they widen.
    for (const char* p = m_sourceFile; *p != '\0'; ++p) result.push_back(static_cast<unsigned char>(*p));
  }
  result += L':';
  result += std::to_wstring(m_line);
  return result;
}

}  // namespace PAL
