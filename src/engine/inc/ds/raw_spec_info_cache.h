#pragma once
// Point count and centroided flag of each scan whose raw spectrum a plug-in has read, so
// that getRawSpecInfo can answer without reading the spectrum again. Entries are only
// added; a scan's entry never changes (the spectrum of a scan is fixed).

#include <cstdint>
#include <map>

#include "ds/types.h"
#include "pal/assert_failure.h"

namespace raxoeng {

class RawSpecInfoCache {
public:
    // Adds the entry of a new scan; for a known scan the info must be the same, else
    // AssertFailure "Raw spec info changed".
    void Insert(uint32_t scanId, const RawSpecInfo& info) {
        const auto found = m_entries.find(scanId);
        if (found == m_entries.end()) {
            m_entries.emplace(scanId, info);
            return;
        }
        if (found->second.pointCount != info.pointCount || found->second.centroided != info.centroided)
            throw PAL::AssertFailure(L"Raw spec info changed", 156, "ds/utils.h");
    }
    // True and the info when the scan is known.
    bool Find(uint32_t scanId, RawSpecInfo& info) const {
        const auto found = m_entries.find(scanId);
        if (found == m_entries.end()) return false;
        info = found->second;
        return true;
    }

private:
    std::map<uint32_t, RawSpecInfo> m_entries;
};

}  // namespace raxoeng
