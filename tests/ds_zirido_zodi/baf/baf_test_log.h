#pragma once

// Catches the lines of the AIDA log for the life of the object: threshold 1 and a handler
// that keeps every line; the former threshold and a silent handler afterwards.

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "aida/aida_log.h"

namespace baf_test {

class LogCapture {
public:
  LogCapture() : m_threshold(ZDAL::AIDA::CAIDALog::Instance().GetThreshold())
  {
    ZDAL::AIDA::CAIDALog::Instance().SetThreshold(ZDAL::AIDA::kAidaLogMessage);
    ZDAL::AIDA::CAIDALog::Instance().SetHandler(m_handler);
  }
  ~LogCapture()
  {
    ZDAL::AIDA::CAIDALog::Instance().SetThreshold(m_threshold);
    ZDAL::AIDA::CAIDALog::Instance().SetHandler(boost::make_shared<ZDAL::AIDA::CAIDALogHandler>());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whether a line of the level holds the text.
  bool Has(const std::string& text, int level) const
  {
    for (const auto& line : m_handler->lines)
      if (line.second == level && line.first.find(text) != std::string::npos) return true;
    return false;
  }

private:
  struct Handler : ZDAL::AIDA::CAIDALogHandler {
    std::vector<std::pair<std::string, int>> lines;
    void Output(const std::string& line, int level) override { lines.emplace_back(line, level); }
  };
  int m_threshold;
  boost::shared_ptr<Handler> m_handler = boost::make_shared<Handler>();
};

}  // namespace baf_test
