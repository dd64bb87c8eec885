/*
 * Carries an assertion message with its source position; a null pointer is stored as empty text,
 * since std::wstring cannot be built from null.
 */
#include "pal/assert_failure.h"

namespace PAL {

AssertFailure::AssertFailure(const wchar_t* message, int32_t line, const char* sourceFile)
    : Exception(line, sourceFile), m_message(message != nullptr ? message : L"")
{
}

AssertFailure::AssertFailure(const std::wstring& message, int32_t line, const char* sourceFile)
    : Exception(line, sourceFile), m_message(message)
{
}

std::wstring AssertFailure::text() const
{
  return L"Assert Failure: " + m_message;
}

}  // namespace PAL
