#pragma once
// Turns the scan list of an opened sample into the engine's scan table: scans grouped by
// cycle, empty scans at a cycle's highest level left out, an incomplete last cycle left
// out, precursor scan ids for information-dependent samples.

#include <cstdint>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/precursor_tracker.h"
#include "wiff_sample.h"

namespace raxoeng {

class AnalystScanTableBuilder {
public:
    AnalystScanTableBuilder(WiffSample& sample, const EventSocketPtr& events);

    // The table; more than kMaxScanId scans is AppError 0x80040819 / 0xC8020019.
    ScanTable build(const ProgressPtr& progress);

private:
    ScanHeader makeHeader(uint32_t index, uint32_t id);
    // Appends the pending headers to the output, except the empty ones at or above the
    // group's highest level index among scans with data; clears the pending group.
    void flushCycle(uint32_t groupStart, int32_t groupMaximum, std::vector<ScanHeader>& output);

    WiffSample& m_sample;
    const EventSocketPtr& m_events;
    std::vector<ScanHeader> m_pending;
    PrecursorTracker m_tracker;
};

}  // namespace raxoeng
