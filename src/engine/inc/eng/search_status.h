#pragma once
// raxoeng::ParvexSearchStatus: one search submitted to a search server: the server's task
// id, a title, the server, the submit time (empty or an XML Schema dateTime text), the
// results file, the last status message and an error code. The status id is 0 while the
// record belongs to no collection; a ParvexSearchStatusColln assigns it.

#include <cstdint>
#include <string>

#include "pal/event_socket.h"
#include "pal/smart_ptr.h"

namespace xmlu {
class XmlWriter;
}  // namespace xmlu

namespace raxoeng {

class ParvexSearchStatus {
public:
  ParvexSearchStatus() = default;
  explicit ParvexSearchStatus(uint32_t statusId) : m_statusId(statusId) {}

  uint32_t statusId() const { return m_statusId; }
  std::wstring taskId() const { return m_taskId; }
  std::wstring title() const { return m_title; }
  std::wstring server() const { return m_server; }
  std::wstring submitTime() const { return m_submitTime; }
  std::wstring resultsFile() const { return m_resultsFile; }
  std::wstring statusMsg() const { return m_statusMsg; }
  int32_t errorCode() const { return m_errorCode; }

  // Used only by the collection.
  void setStatusId(uint32_t value) { m_statusId = value; }
  void setTaskId(const std::wstring& value) { m_taskId = value; }
  void setTitle(const std::wstring& value) { m_title = value; }
  void setServer(const std::wstring& value) { m_server = value; }
  void setResultsFile(const std::wstring& value) { m_resultsFile = value; }
  void setStatusMsg(const std::wstring& value) { m_statusMsg = value; }
  void setErrorCode(int32_t value) { m_errorCode = value; }
  // Empty, or an XML Schema dateTime stored unchanged; anything else is PAL::AppError
  // 0x80040C03 (message 0xC8030003 with the parser's text) and keeps the old value.
  void setSubmitTime(const std::wstring& value);

  // Writes the "searchStatus" element (Debug2 log 0x4C03004C with the id when `log` is set).
  void writeXml(xmlu::XmlWriter& writer, const PAL::SmartPtr<PAL::EventSocket>& log) const;

private:
  uint32_t m_statusId = 0;
  std::wstring m_taskId;
  std::wstring m_title;
  std::wstring m_server;
  std::wstring m_submitTime;
  std::wstring m_resultsFile;
  std::wstring m_statusMsg;
  int32_t m_errorCode = 0;
};

}  // namespace raxoeng
