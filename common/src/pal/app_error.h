#pragma once

#include <cstdint>

#include "pal/exception.h"
#include "pal/message.h"

namespace PAL {

// An error of the system itself: an HRESULT and a catalogue message (id and argument
// texts) that the thrower passes together; neither is derived from the other.
// Text: "Application Error 0x" + message id in lower-case hexadecimal without leading
// zeros; the catalogue text is rendered separately with Message::format.
class AppError : public Exception {
public:
  // The HRESULT and message id of the stored no-error value.
  static constexpr int32_t kNoErrorHresult = 0x00040401;
  static constexpr uint32_t kNoErrorMessageId = 0x08010001;

  AppError(int32_t hresult, const Message& message, int32_t line, const char* sourceFile);
  AppError(const AppError&) = default;
  AppError& operator=(const AppError&) = default;

  std::wstring text() const override;
  int32_t hresult() const { return m_hresult; }
  Message message() const { return m_message; }

private:
  int32_t m_hresult;
  Message m_message;
};

}  // namespace PAL
