#pragma once

#include <cstdint>
#include <string>

#include "pal/source_location.h"

namespace PAL {

// Abstract base of every exception of the common library. Exceptions are thrown by value
// and caught by reference; each records the source file and line of its throw and renders
// a wide message text. Copies carry every field. Building a text fails only when memory
// runs out.
class Exception {
public:
  Exception(int32_t line, const char* sourceFile);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception();

  // The message of the exception.
  virtual std::wstring text() const = 0;

  // The source file as the thrower passed it, ":", and the line in decimal.
  std::wstring location() const;

  int32_t line() const { return m_line; }
  const char* sourceFile() const { return m_sourceFile; }

private:
  int32_t m_line;
  const char* m_sourceFile;  // static string owned by the thrower
};

}  // namespace PAL
