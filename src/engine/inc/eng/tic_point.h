#pragma once
// One point of a total-ion chromatogram: x (time in the chosen units, or the scan id), y
// (intensity) and the id of the scan it stands for.

#include <cstdint>

namespace raxoeng {

struct TicPoint {
    double x;
    double y;
    uint32_t scanId;
};

}  // namespace raxoeng
