#pragma once
// The instrument description of an mzXML run (the file's own narrow texts).

#include <string>

namespace raxoeng {

struct MzXmlInstrument {
    std::string manufacturer;
    std::string model;
    std::string ionisation;
    std::string massAnalyzer;
    std::string detector;
    std::string operatorName;
};

}  // namespace raxoeng
