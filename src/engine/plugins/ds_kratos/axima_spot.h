#pragma once
// AximaSpot: the working record of one LC spot while the scan table is built, and the order
// of the spots: by spot time, then by spot text.

#include <cstdint>
#include <string>

#include "ds/types.h"

namespace raxoeng {

struct AximaSpot {
    uint32_t sampleNumber = 0;
    double tic = 0;
    std::wstring spotText;
    std::wstring sampleName;
    double time = 0;  // seconds
    OpenParams scanType;  // scan type, precursor m/z and charge of the spot

    bool operator<(const AximaSpot& other) const {
        if (time != other.time) return time < other.time;
        return spotText < other.spotText;
    }
};

}  // namespace raxoeng
