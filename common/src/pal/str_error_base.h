#pragma once

#include <cstdint>
#include <string>

#include "pal/exception.h"

namespace PAL {

// Abstract base of the string conversion errors: an error code and the position in the
// input where the failure was found.
class StrErrorBase : public Exception {
public:
  StrErrorBase(int32_t code, uint32_t offset, int32_t line, const char* sourceFile);

  int32_t code() const { return m_code; }
  uint32_t offset() const { return m_offset; }

protected:
  // "Unknown error " + code in decimal, the text of a code that a subclass does not know.
  std::wstring unknownCodeText() const;
  // " (offset " + offset in decimal + ")".
  std::wstring offsetText() const;

private:
  uint32_t m_offset;
  int32_t m_code;
};

}  // namespace PAL
