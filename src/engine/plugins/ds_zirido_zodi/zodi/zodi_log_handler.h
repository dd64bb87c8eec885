#pragma once

#include "aida/aida_log.h"

namespace ZODI {

// The plug-in's log handler: like its base it writes nothing.
class ZODILogHandler : public ZDAL::AIDA::CAIDALogHandler {
};

// Installs a ZODILogHandler in the AIDA log and lowers the threshold to 1; the plug-in
// module runs it from a namespace-scope initialiser when it is loaded.
bool InstallZodiLogHandler();

}  // namespace ZODI
