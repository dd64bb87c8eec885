#pragma once
// Every scan of one fully opened data source, built once from the plug-in's scan table
// and never changed afterwards; shared through PAL::SmartPtr by the data source, scan
// collections, scan groups, peak lists and the TIC. Read-only after construction, so any
// thread may read it without a lock.
//
// Construction checks the table (ids 1..kMaxScanId, strictly ascending, never
// kUnknownScanId: breaches are plug-in defects and fail with PAL::AssertFailure), checks
// that a known precursor charge agrees with the polarity (AppError 0x8004084D /
// 0xC802004D with id, charge, polarity), numbers the acquisition cycles (every full MS1
// scan and every scan of unknown type begins one; calibration scans never do), and reports
// out-of-order retention times (0x8C020012), unprocessable scans (0x4C020023) and an empty
// table (0x8C020011) through the log socket. It then asks the plug-in for its experiment
// type and TIC style. The pool keeps no strong reference to the plug-in's interface: each
// scan gets a weak one.
//
// Lookup by id is direct for gap-free ids and a binary search over the runs of
// consecutive ids otherwise. A pool without scans fails scan, firstId, lastId and
// idRanges with AppError 0x80040809 / 0xC8020009; an id the pool does not hold fails with
// 0x80040808 / 0xC8020008 and the id (source "scan_pool").

#include <cstdint>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/types.h"
#include "eng/data_source_header.h"
#include "eng/scan.h"
#include "eng/scan_id_range.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

// One run of consecutive ids: the id of its last scan and the position of its first scan.
struct ScanIdBlock {
    uint32_t lastId;
    uint32_t startIndex;
};

class ScanPool {
public:
    ScanPool(const PAL::SmartPtr<DataSourceIntf>& intf, const ScanTable& table, int32_t format,
             const std::wstring& path, const PAL::SmartPtr<DataSourceHeader>& header,
             const EventSocketPtr& log);
    ScanPool(const ScanPool&) = delete;
    ScanPool& operator=(const ScanPool&) = delete;

    PAL::SmartPtr<Scan> scan(int32_t id) const;
    uint32_t firstId() const;
    uint32_t lastId() const;
    // One range per run of consecutive ids, ascending; replaces the output's contents.
    void idRanges(std::vector<ScanIdRange>& out) const;

    uint32_t count() const { return static_cast<uint32_t>(m_scans.size()); }
    bool empty() const { return m_scans.empty(); }

    int32_t experimentType() const { return m_experimentType; }
    int32_t ticStyle() const { return m_ticStyle; }
    int32_t format() const { return m_format; }
    std::wstring path() const { return m_path; }
    PAL::SmartPtr<DataSourceHeader> header() const { return m_header; }
    // The run index: empty when the ids have no gap.
    const std::vector<ScanIdBlock>& idBlocks() const { return m_blocks; }

private:
    void build(const PAL::SmartPtr<DataSourceIntf>& intf, const std::vector<ScanHeader>& headers,
               const EventSocketPtr& log);
    void requireScans(int32_t line) const;

    uint32_t m_firstId;
    uint32_t m_lastId;
    int32_t m_experimentType;
    int32_t m_ticStyle;
    int32_t m_format;
    std::wstring m_path;
    PAL::SmartPtr<DataSourceHeader> m_header;
    std::vector<PAL::SmartPtr<Scan>> m_scans;
    std::vector<ScanIdBlock> m_blocks;
};

}  // namespace raxoeng
