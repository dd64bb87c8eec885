#pragma once
// The acquisition method of a sample: its mass-spectrometer device, "MSConfigInfo", and the
// periods with their experiments and mass ranges, read from the storage "Method" + m.

#include <cstdint>
#include <vector>

#include "ds/datasource_intf.h"
#include "platform/storage/storage.h"
#include "wiff_records.h"

namespace raxoeng {

class WiffMethod {
public:
    // Reads the method. Returns kNoMassSpecData when the method has no mass-spectrometer
    // device, else kOk; mandatory records that are missing or unreadable throw WiffError;
    // a method without periods is AssertFailure "No periods defined".
    int32_t load(const storage::Storage& methodStorage, const EventSocketPtr& events);

    const WiffDevice& device() const { return m_device; }
    const WiffConfigInfo& configInfo() const { return m_configInfo; }
    const std::vector<WiffPeriod>& periods() const { return m_periods; }

private:
    void loadPeriod(const storage::Storage& deviceStorage, uint32_t p, const EventSocketPtr& events);
    WiffExperiment loadExperiment(const storage::Storage& periodStorage, uint32_t p, uint32_t e,
                                  const EventSocketPtr& events);
    static void readMassRanges(const storage::Storage& experimentStorage, WiffExperiment& experiment);

    WiffDevice m_device;
    WiffConfigInfo m_configInfo;
    std::vector<WiffPeriod> m_periods;
};

}  // namespace raxoeng
