#pragma once
// The raw spectrum that a plug-in's getRawSpectrum fills and returns in a PAL::SmartPtr;
// the engine hands it on unopened to spectrum processing.
//
// A plug-in fills the points in the order its data give them, sets the format code to
// 0, 1, 2 or 3 and, for a code other than 0, the profile state to 0 or 1. What a format
// code means for the preparation of the spectrum belongs to spectrum processing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pal/smart_ptr.h"

namespace raxoeng {

struct DsPoint {
    double mz;
    double intensity;
};
static_assert(sizeof(DsPoint) == 16 && offsetof(DsPoint, intensity) == 8, "16-byte points");

using DsPointVector = std::vector<DsPoint>;

struct DsSpectrum {
    int32_t formatCode = -1;    // -1 unset, else 0..3
    int32_t profileState = -1;  // -1 unset, else 0 or 1 (read for format codes other than 0)
    double stepValue = 0.0;
    std::vector<double> parameters;
    PAL::SmartPtr<DsPointVector> points{new DsPointVector()};
};

}  // namespace raxoeng
