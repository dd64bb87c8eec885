#pragma once
// The order of scan types in sets: MS level, then scan class, then ion polarity, each
// compared as a signed number (so -1, unknown, comes first). Two types are one set element
// when all three fields are equal.

#include <set>

#include "ds/types.h"

namespace raxoeng {

struct ScanTypeLess {
    bool operator()(const ScanType& a, const ScanType& b) const {
        if (a.msLevel != b.msLevel) return a.msLevel < b.msLevel;
        if (a.scanClass != b.scanClass) return a.scanClass < b.scanClass;
        return a.ionPolarity < b.ionPolarity;
    }
};

using ScanTypeSet = std::set<ScanType, ScanTypeLess>;

}  // namespace raxoeng
