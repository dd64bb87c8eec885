#pragma once
// A fatal internal problem of the parser library (a "panic"), raised as an exception
// instead of ending the process. Type name "XCSPanicException"; the message is the
// library's text for the reason, at most 79 characters.

#include <cstdint>

#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/XMLException.hpp>

namespace xmlu {

class XCS_PanicException : public xercesc::XMLException {
public:
  explicit XCS_PanicException(xercesc::PanicHandler::PanicReasons reason);
  XCS_PanicException(const XCS_PanicException& other);
  ~XCS_PanicException() override;

  const XMLCh* getType() const override;
  const XMLCh* message() const { return m_message; }
  int32_t reason() const { return m_reason; }

  static constexpr int kMessageUnits = 80;

private:
  int32_t m_reason;
  XMLCh m_message[kMessageUnits];
};

}  // namespace xmlu
