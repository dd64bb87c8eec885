/*
 * Formats a code and its texts by chaining: each overload calls the next shorter one and appends
 * its own part.
 */
#include "ntds-core/datastorageservice/structs/null_function_proxy.h"

#include <cstdio>

namespace ZDAL::ZFL::GENERIC {

std::string CNullFunctionProxy::FormatMessage(uint32_t code)
{
  char text[32];
  // The code is hexadecimal without padding, so 18 gives "code: 12"; eight digits at most fit the
  // buffer easily.
  std::snprintf(text, sizeof text, "code: %0X", code);
  return text;
}

std::string CNullFunctionProxy::FormatMessage(uint32_t code, const std::string& m1)
{
  return FormatMessage(code) + ", m1: '" + m1 + "'";
}

std::string CNullFunctionProxy::FormatMessage(uint32_t code, const std::string& m1, const std::string& m2)
{
  return FormatMessage(code, m1) + ", m2: '" + m2 + "'";
}

// Empty texts are still shown, as in m3: ''.
std::string CNullFunctionProxy::FormatMessage(uint32_t code, const std::string& m1, const std::string& m2,
                                              const std::string& m3, const std::string& m4, const std::string& m5)
{
  return FormatMessage(code, m1, m2) + ", m3: '" + m3 + "', m4: '" + m4 + "', m5: '" + m5 + "'";
}

}  // namespace ZDAL::ZFL::GENERIC
