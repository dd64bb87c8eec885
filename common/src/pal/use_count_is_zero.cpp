/*
 * Gives the exception a fixed text; line and file go to Exception.
 */
#include "pal/use_count_is_zero.h"

namespace PAL {

UseCountIsZero::UseCountIsZero(int32_t line, const char* sourceFile) : Exception(line, sourceFile) {}

std::wstring UseCountIsZero::text() const
{
  return L"PAL::UseCountIsZero";
}

}  // namespace PAL
