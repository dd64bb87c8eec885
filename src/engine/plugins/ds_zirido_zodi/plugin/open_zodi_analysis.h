#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "zodi/i_analysis.h"

namespace raxoeng {

// Opens the analysis in `directory` through its analysis file `fileName` (found in any
// letter case). A missing directory is ZODIFileException 257, no analysis object
// ZODIBaseException 1; ZODI exceptions pass, anything else becomes ZODIBaseException 2.
// The reader is chosen by the analysis file itself, so a directory holding the files of
// two formats opens with the reader of the format asked for.
boost::shared_ptr<ZODI::IAnalysis> OpenZodiAnalysis(const std::string& directory, const std::string& fileName);

}  // namespace raxoeng
