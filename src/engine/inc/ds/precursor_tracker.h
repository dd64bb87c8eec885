#pragma once
// Finds the precursor (survey) scan of each scan while a plug-in builds its scan table in
// scan order: the latest earlier scan of a lower level index since the last scan that
// started a new cycle (a scan whose level index is not above the cycle's first one).

#include <cstdint>
#include <utility>
#include <vector>

#include "ds/types.h"

namespace raxoeng {

class PrecursorTracker {
public:
    // Called once per scan, in scan order; returns the precursor scan id or kUnknownScanId.
    uint32_t precursorScanId(const ScanType& type, uint32_t scanId) {
        const int32_t level = type.levelIndex();
        if (level < 0) {
            m_visited.clear();
            return kUnknownScanId;
        }
        if (type.scanClass == raxoScanClassCalib) return lookup(level);
        if (m_visited.empty() || level <= m_visited.front().first) {
            m_visited.clear();
            m_visited.emplace_back(level, scanId);
            return kUnknownScanId;
        }
        const uint32_t precursor = lookup(level);
        m_visited.emplace_back(level, scanId);
        return precursor;
    }

private:
    uint32_t lookup(int32_t level) const {
        for (auto it = m_visited.rbegin(); it != m_visited.rend(); ++it)
            if (it->first < level) return it->second;
        return kUnknownScanId;
    }

    std::vector<std::pair<int32_t, uint32_t>> m_visited;  // (level index, scan id)
};

}  // namespace raxoeng
