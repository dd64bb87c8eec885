#pragma once
// An ordered selection of the scans of one opened data source: a shared pointer to the
// scan pool and a sorted list of inclusive, non-overlapping id ranges. Scans are fetched
// from the pool only when an iterator reaches them, so a collection of a whole run is a
// handful of words and narrowing costs in proportion to the ranges, not the scans.
//
// A collection is a value: copies share the pool and copy the ranges. Narrowing builds a
// new range list from pieces of the old one (pieces are never merged) and replaces the old
// list only when the new one is complete, so a failed narrowing changes nothing. Iterators
// hold a plain pointer to their collection and become invalid when its ranges are replaced.
// Not locked: one thread at a time.
//
// Failures (source "scan_colln"):
//   AssertFailure "m_poolp is NULL"               empty pool pointer (line 86, 105)
//   AppError 0x80040808 / 0xC8020008 (id)         id-set id outside the pool (122); indexOf
//                                                 of an id not held (198)
//   AppError 0x80040419 / 0xC8010019              subset/remove range not 1 <= first <=
//                                                 last <= kMaxScanId (70)
//   AssertFailure "Invalid iterator" (341), "Invalid range position" (345),
//   "Invalid id range" (392), "Ran off end of ranges" (403)
// The pool's own errors pass through (0x80040809 for a pool without scans).

#include <cstdint>
#include <set>
#include <vector>

#include "ds/types.h"
#include "eng/scan.h"
#include "eng/scan_id_range.h"
#include "eng/scan_pool.h"
#include "eng/scan_type_less.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class ScanCollection {
public:
    class Iterator {
    public:
        Iterator& operator++();
        const PAL::SmartPtr<Scan>& operator*() const { return m_scan; }
        Scan* operator->() const { return m_scan.get(); }
        // Same collection and same scan object; all end iterators of a collection are equal.
        bool operator==(const Iterator& other) const {
            return m_colln == other.m_colln && m_scan.get() == other.m_scan.get();
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        friend class ScanCollection;
        Iterator(const ScanCollection* colln, const PAL::SmartPtr<Scan>& scan, std::size_t range)
            : m_colln(colln), m_scan(scan), m_range(range) {}

        const ScanCollection* m_colln;
        PAL::SmartPtr<Scan> m_scan;  // empty at the end
        std::size_t m_range;         // index of the range holding the scan; the list size at the end
    };

    // Every scan of the pool.
    explicit ScanCollection(const PAL::SmartPtr<ScanPool>& pool);
    // Exactly the given ids (each within the pool's first..last id), consecutive ids joined.
    ScanCollection(const PAL::SmartPtr<ScanPool>& pool, const std::set<int32_t>& ids);

    uint32_t count() const { return m_count; }
    // kUnknownScanId when the collection is empty.
    uint32_t firstId() const { return m_firstId; }
    uint32_t lastId() const { return m_lastId; }
    const std::vector<ScanIdRange>& ranges() const { return m_ranges; }
    PAL::SmartPtr<ScanPool> pool() const { return m_pool; }

    Iterator begin() const;
    Iterator end() const;
    // Moves the iterator to the next id (Iterator::operator++).
    void advance(Iterator& it) const;

    // 0-based position of the id in iteration order.
    uint32_t indexOf(uint32_t id) const;

    // Keeps the ids inside the range / drops them.
    void subset(const ScanIdRange& range);
    void remove(const ScanIdRange& range);

    // Replaces the set's contents with the scan types that occur in the collection.
    void uniqueScanTypes(ScanTypeSet& out) const;
    // Keeps the scans whose type is in the set / drops them.
    void subsetByScanType(const ScanTypeSet& types);
    void removeByScanType(const ScanTypeSet& types);

private:
    static void checkIdRange(const ScanIdRange& range);
    void requirePool(int32_t line) const;
    void recompute();
    Iterator locate(uint32_t id) const;
    void appendIntersection(uint32_t lo, uint32_t hi, std::vector<ScanIdRange>& target) const;
    void filterByScanType(const ScanTypeSet& types, bool keep);
    void replaceRanges(std::vector<ScanIdRange>& ranges);

    std::vector<ScanIdRange> m_ranges;
    PAL::SmartPtr<ScanPool> m_pool;
    uint32_t m_count = 0;
    uint32_t m_firstId = kUnknownScanId;
    uint32_t m_lastId = kUnknownScanId;
};

}  // namespace raxoeng
