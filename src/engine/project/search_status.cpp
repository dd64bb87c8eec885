/*
 * Checks the submit time of a search status record and writes the record as a "searchStatus"
 * element. The children are written in the order that the states of SaxSearchStatusItemHandler
 * demand.
 */
#include "eng/search_status.h"

#include "eng/xml_values.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "xml_utils/writer.h"

namespace raxoeng {

// Empty text means no time and skips the check. The check comes before the assignment, so if it
// throws, the old time stays.
void ParvexSearchStatus::setSubmitTime(const std::wstring& value)
{
  if (!value.empty()) checkDateTime(value);
  m_submitTime = value;
}

void ParvexSearchStatus::writeXml(xmlu::XmlWriter& writer,
                                  const PAL::SmartPtr<PAL::EventSocket>& log) const
{
  if (log) {
    log->send(PAL::SmartPtr<PAL::Event>(
        new PAL::LogEvent(PAL::LogEvent::kDebug2, PAL::Message(0x4C03004C).arg(m_statusId))));
  }
  writer.startElement(L"searchStatus").attribute(L"id", xmlu::unsignedToText(m_statusId));
  writer.textElement(L"taskId", m_taskId);
  writer.textElement(L"title", m_title);
  writer.textElement(L"server", m_server);
  // The reader rejects an empty submitTime without this mark.
  if (m_submitTime.empty()) {
    writer.startElement(L"submitTime").attribute(L"xsi:nil", L"true").endElement();
  } else {
    writer.textElement(L"submitTime", m_submitTime);
  }
  writer.textElement(L"resultsFile", m_resultsFile);
  writer.textElement(L"statusMsg", m_statusMsg);
  writer.textElement(L"error", xmlu::intToText(m_errorCode));
  writer.endElement();
}

}  // namespace raxoeng
