#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

namespace ZDAL::AIDA {

class CAIDABaseException;

enum AidaLogLevel { kAidaLogMessage = 1, kAidaLogWarning = 16, kAidaLogError = 256 };

// Receives finished log lines. Log builds the line (time with offset, level prefix, text)
// and hands it to Output, which writes it to the handler's sink; this handler has none.
class CAIDALogHandler {
public:
  virtual ~CAIDALogHandler() = default;
  virtual void Output(const std::string& line, int level) {}
  virtual void Flush(int argument) {}

  void Log(const std::string& text, int level);
  // The line that Log hands to Output.
  static std::string FormatLine(const std::string& text, int level);
};

// The process-wide AIDA log: a threshold (256 until changed) and a handler. Texts of a level
// at least the threshold reach the handler.
class CAIDALog {
public:
  static CAIDALog& Instance();

  void SetThreshold(int level) { m_threshold = level; }
  int GetThreshold() const { return m_threshold; }
  void SetHandler(const boost::shared_ptr<CAIDALogHandler>& handler) { m_handler = handler; }

  void LogText(const std::string& text, int level);
  // Logs the exception's text (threshold permitting); at level 256 then raises a copy of the
  // exception as its own class, whatever the threshold.
  void LogException(const CAIDABaseException& error, int level);

private:
  CAIDALog();

  int m_threshold = kAidaLogError;
  boost::shared_ptr<CAIDALogHandler> m_handler;
};

// Inside a catch-all handler: logs the exception in flight at level 256 and rethrows it (AIDA
// exceptions as a copy of their class, others unchanged). Never returns.
[[noreturn]] void HandleCurrentException();

}  // namespace ZDAL::AIDA
