#pragma once
// Builds the scan list of a sample: one entry per acquired scan, in acquisition order over
// the periods, with its cycle, experiment, scan type code and the precursor m/z and charge
// found in the run-time records, the scan index or the method.

#include <cstdint>
#include <vector>

#include "ds/datasource_intf.h"
#include "wiff_records.h"

namespace raxoeng {

class WiffSample;

class WiffScanListBuilder {
public:
    WiffScanListBuilder(const WiffSample& sample, const EventSocketPtr& events);

    // The scan list. A period whose scan count is above 0 but which has no experiments
    // throws WiffError(kResultFail).
    std::vector<WiffScanListEntry> build();

private:
    void findPrecursor(WiffScanListEntry& entry, const WiffExperiment& experiment, uint32_t k);
    void fromRealTime(WiffScanListEntry& entry, uint32_t k);
    void fromScanIndex(WiffScanListEntry& entry, uint32_t k) const;
    static void fromMethod(WiffScanListEntry& entry, const WiffExperiment& experiment);
    void applyRealTimeEx(WiffScanListEntry& entry, const WiffRealTimeEntry& runTime) const;

    const WiffSample& m_sample;
    const EventSocketPtr& m_events;
    size_t m_realTimePosition = 0;
};

}  // namespace raxoeng
