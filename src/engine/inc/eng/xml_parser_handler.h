#pragma once
// Base of every element handler of the engine's XML formats. It reports the parser's
// problems to the read's event socket (which may be empty) and makes every validation
// error fatal:
//   warning:            LogEvent level 2, message 0x8C040000 (text, line, column); goes on;
//   error, fatalError:  LogEvent level 1, message 0xCC040001 (text, line, column), then
//                       throws a copy of the parser's exception, which ends the read.
// startDocument and endDocument fail with AssertFailure "Unexpected startDocument event" /
// "Unexpected endDocument event": only the bottom handler of a reader overrides them.

#include "pal/event_socket.h"
#include "pal/message.h"
#include "pal/smart_ptr.h"
#include "xml_utils/sax_handler.h"

namespace raxoeng {

class XmlParserHandler : public xmlu::SaxHandler {
public:
  explicit XmlParserHandler(const PAL::SmartPtr<PAL::EventSocket>& log) : m_log(log) {}
  ~XmlParserHandler() override;

  void startDocument() override;
  void endDocument() override;
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;
  void warning(const xercesc::SAXParseException& exception) override;

protected:
  const PAL::SmartPtr<PAL::EventSocket>& log() const { return m_log; }
  // Sends a log event of `level` with `message` when the socket is set.
  void sendLog(int32_t level, const PAL::Message& message) const;

private:
  void report(int32_t level, uint32_t messageId, const xercesc::SAXParseException& e) const;

  PAL::SmartPtr<PAL::EventSocket> m_log;
};

}  // namespace raxoeng
