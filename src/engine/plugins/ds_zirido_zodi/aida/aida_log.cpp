/*
 * Turns texts and exceptions into time-stamped, prefixed lines for one process-wide handler,
 * dropping those below the threshold. Logging an exception at error level also throws it, which is
 * how HandleCurrentException leaves its AIDA branch.
 */
#include "aida/aida_log.h"

#include "aida/aida_exceptions.h"
#include "zfl/date_time.h"

namespace ZDAL::AIDA {

namespace {

const char* levelPrefix(int level)
{
  if (level == kAidaLogMessage) return " AIDA message: ";
  if (level == kAidaLogWarning) return " AIDA warning: ";
  if (level == kAidaLogError) return " AIDA error: ";
  return "";
}

}  // namespace

std::string CAIDALogHandler::FormatLine(const std::string& text, int level)
{
  return ZFL::GENERIC::DateTime::NowWithLocalOffset().ToIsoString(false) + levelPrefix(level) + text;
}

void CAIDALogHandler::Log(const std::string& text, int level)
{
  Output(FormatLine(text, level), level);
}

CAIDALog::CAIDALog() : m_handler(new CAIDALogHandler) {}

CAIDALog& CAIDALog::Instance()
{
  static CAIDALog log;
  return log;
}

void CAIDALog::LogText(const std::string& text, int level)
{
  // With the default threshold of 256, a warning (16) is dropped and an error (256) passes.
  if (level < m_threshold || !m_handler) return;
  m_handler->Log(text, level);
}

void CAIDALog::LogException(const CAIDABaseException& error, int level)
{
  LogText(error.what(), level);
  // Raise is virtual, so the derived class survives; throwing the base reference would slice it.
  if (level == kAidaLogError) error.Raise();
}

void HandleCurrentException()
{
  try {
    throw;
  } catch (const CAIDABaseException& error) {
    CAIDALog::Instance().LogException(error, kAidaLogError);
  } catch (const std::exception& error) {
    CAIDALog::Instance().LogText(error.what(), kAidaLogError);
  }
  // Reached after a std::exception was logged; other types leave unlogged from the inner throw.
  throw;
}

}  // namespace ZDAL::AIDA
