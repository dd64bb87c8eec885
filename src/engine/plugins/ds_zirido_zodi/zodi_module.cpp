// The plug-in file's own part: the AIDA log gets the plug-in's handler when the file is
// loaded. Everything else, the exports included, comes from the reader library, linked whole.
#include "zodi/zodi_log_handler.h"

namespace {

const bool logHandlerInstalled = ZODI::InstallZodiLogHandler();

}  // namespace
