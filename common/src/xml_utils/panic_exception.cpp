/*
 * Keeps the text of a parser panic in a fixed buffer inside the exception, so that throwing and
 * copying need no allocation for it.
 */
#include "xml_utils/panic_exception.h"

#include <cstring>

namespace xmlu {

XCS_PanicException::XCS_PanicException(xercesc::PanicHandler::PanicReasons reason)
    : xercesc::XMLException(nullptr, 0), m_reason(static_cast<int32_t>(reason))
{
  const char* text = xercesc::PanicHandler::getPanicReasonString(reason);
  int length = 0;
  if (text != nullptr) {
    // Stops at 79 characters to leave room for the terminating zero; a null text gives an empty
    // message.
    while (length < kMessageUnits - 1 && text[length] != '\0') {
      // Each byte widened with sign extension, as a plain char conversion does.
      m_message[length] = static_cast<XMLCh>(static_cast<signed char>(text[length]));
      ++length;
    }
  }
  m_message[length] = 0;
}

// The base class knows nothing of the buffer, so it is copied here along with the reason.
XCS_PanicException::XCS_PanicException(const XCS_PanicException& other)
    : xercesc::XMLException(other), m_reason(other.m_reason)
{
  std::memcpy(m_message, other.m_message, sizeof m_message);
}

XCS_PanicException::~XCS_PanicException() = default;

const XMLCh* XCS_PanicException::getType() const
{
  static const XMLCh type[] = u"XCSPanicException";
  return type;
}

}  // namespace xmlu
