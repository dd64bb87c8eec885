#pragma once
// Points in ascending m/z, the order in which the engine works on them. A plug-in hands on the
// points in the order its data give them (mzXML and text XY files, a maker's component may hold
// them in any order); they are put in m/z order once, where they enter the engine, at the cost of
// one pass that only reads when they are in order already. The sort is stable: points of equal
// m/z keep the order they came in, so what the later steps make of them (one point of their mean
// intensity before a regrid) is what it is for points that came in order.

#include <algorithm>
#include <cmath>

#include "ds/ds_spectrum.h"

namespace raxoeng {

// The order: ascending m/z, an m/z that is no number after every other.
inline bool mzBefore(const DsPoint& a, const DsPoint& b) {
    return a.mz < b.mz || (std::isnan(b.mz) && !std::isnan(a.mz));
}

// Whether no point comes before the one ahead of it in that order (equal m/z side by side allowed).
inline bool mzAscending(const DsPointVector& points) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (mzBefore(points[i], points[i - 1])) return false;
    }
    return true;
}

// The points in that order, equal m/z in their given order.
inline void sortByMz(DsPointVector& points) { std::stable_sort(points.begin(), points.end(), mzBefore); }

}  // namespace raxoeng
