/*
 * Keeps the HRESULT beside the message but builds the text from the message id alone.
 */
#include "pal/app_error.h"

#include "pal/hex_text.h"

namespace PAL {

AppError::AppError(int32_t hresult, const Message& message, int32_t line, const char* sourceFile)
    : Exception(line, sourceFile), m_hresult(hresult), m_message(message)
{
}

std::wstring AppError::text() const
{
  return L"Application Error 0x" + hexText(m_message.id());
}

}  // namespace PAL
