#pragma once

#include <string>

#include "pal/exception.h"

namespace PAL {

// A broken precondition, with a fixed English message. Text: "Assert Failure: " + message.
class AssertFailure : public Exception {
public:
  AssertFailure(const wchar_t* message, int32_t line, const char* sourceFile);
  AssertFailure(const std::wstring& message, int32_t line, const char* sourceFile);

  std::wstring text() const override;
  const std::wstring& message() const { return m_message; }

private:
  std::wstring m_message;
};

}  // namespace PAL
