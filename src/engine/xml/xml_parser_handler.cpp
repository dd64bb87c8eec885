/*
 * Turns parser events into log entries and exceptions. Errors and fatal errors are logged and then
 * end the parse with a SAXParseException, while warnings are logged and the parse goes on. A start
 * or end of document arriving here breaks an assumption and throws an AssertFailure.
 */
#include "eng/xml_parser_handler.h"

#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "xml_utils/xml_char.h"

namespace raxoeng {

XmlParserHandler::~XmlParserHandler() = default;

void XmlParserHandler::startDocument()
{
  throw PAL::AssertFailure(L"Unexpected startDocument event", __LINE__, "xml_parser_handler");
}

void XmlParserHandler::endDocument()
{
  throw PAL::AssertFailure(L"Unexpected endDocument event", __LINE__, "xml_parser_handler");
}

void XmlParserHandler::error(const xercesc::SAXParseException& exception)
{
  // Xerces reports validation failures as recoverable errors, so passing them on makes an invalid
  // document end the read.
  fatalError(exception);
}

void XmlParserHandler::fatalError(const xercesc::SAXParseException& exception)
{
  report(PAL::LogEvent::kError, 0xCC040001, exception);
  // Thrown with or without a log, since report simply returns when there is none.
  throw xercesc::SAXParseException(exception);
}

void XmlParserHandler::warning(const xercesc::SAXParseException& exception)
{
  report(PAL::LogEvent::kWarning, 0x8C040000, exception);
}

void XmlParserHandler::sendLog(int32_t level, const PAL::Message& message) const
{
  if (!m_log) return;
  m_log->send(PAL::SmartPtr<PAL::Event>(new PAL::LogEvent(level, message)));
}

void XmlParserHandler::report(int32_t level, uint32_t messageId,
                              const xercesc::SAXParseException& e) const
{
  if (!m_log) return;
  PAL::Message message(messageId);
  message.arg(xmlu::toWide(e.getMessage()))
      .arg(static_cast<unsigned long long>(e.getLineNumber()))
      .arg(static_cast<unsigned long long>(e.getColumnNumber()));
  sendLog(level, message);
}

}  // namespace raxoeng
