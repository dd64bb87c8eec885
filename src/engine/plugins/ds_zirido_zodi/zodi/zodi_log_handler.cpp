/*
 * Sets up the AIDA log and returns a constant true, so that a namespace-scope variable can be
 * initialised by the call.
 */
#include "zodi/zodi_log_handler.h"

namespace ZODI {

bool InstallZodiLogHandler()
{
  ZDAL::AIDA::CAIDALog& log = ZDAL::AIDA::CAIDALog::Instance();
  log.SetHandler(boost::shared_ptr<ZDAL::AIDA::CAIDALogHandler>(new ZODILogHandler));
  log.SetThreshold(ZDAL::AIDA::kAidaLogMessage);
  return true;
}

}  // namespace ZODI
