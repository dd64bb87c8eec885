#pragma once
// The data-processing description of an mzXML run.

#include <string>

namespace raxoeng {

struct MzXmlDataProcessing {
    bool centroided = false;
    std::string softwareName;
};

}  // namespace raxoeng
