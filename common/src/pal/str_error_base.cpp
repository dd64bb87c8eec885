/*
 * Keeps the code and offset of a conversion error and formats the text pieces that subclasses join
 * into their messages.
 */
#include "pal/str_error_base.h"

namespace PAL {

StrErrorBase::StrErrorBase(int32_t code, uint32_t offset, int32_t line, const char* sourceFile)
    : Exception(line, sourceFile), m_offset(offset), m_code(code)
{
}

std::wstring StrErrorBase::unknownCodeText() const
{
  return L"Unknown error " + std::to_wstring(m_code);
}

std::wstring StrErrorBase::offsetText() const
{
  // The leading space lets callers append this directly.
  return L" (offset " + std::to_wstring(m_offset) + L")";
}

}  // namespace PAL
