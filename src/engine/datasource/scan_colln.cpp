/*
 * Keeps a selection of a pool's scans as inclusive id ranges, and walks, indexes and narrows it.
 * The searches are binary, so the ranges have to stay sorted and disjoint. Narrowing builds a new
 * range vector and hands it to replaceRanges, where recompute brings the count and the first and
 * last id into line. An iterator holds a scan and the index of its range, so one taken before a
 * narrowing must not be used after it.
 */
#include "eng/scan_colln.h"

#include <algorithm>

#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {
namespace {

const char* const kSource = "scan_colln";

[[noreturn]] void assertFailure(const wchar_t* text, int32_t line) { throw PAL::AssertFailure(text, line, kSource); }

// The id is taken as 64 bits so that a negative int32_t and a large uint32_t both reach the
// message with their own value.
[[noreturn]] void unknownId(int64_t id, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(0x80040808), PAL::Message(0xC8020008).arg(static_cast<long long>(id)),
                        line, kSource);
}

using RangeIter = std::vector<ScanIdRange>::const_iterator;

// The first range whose last id is not below `id`.
RangeIter firstEndingAtOrAfter(RangeIter begin, RangeIter end, uint32_t id) {
    // With ranges 1-5 and 8-12, id 5 gives 1-5, ids 6 and 8 give 8-12, and id 13 gives end. The
    // range found may start above the id, so a caller has to check its first id.
    return std::lower_bound(begin, end, id, [](const ScanIdRange& r, uint32_t value) { return r.last < value; });
}

// The first range whose last id is above `id`.
RangeIter firstEndingAfter(RangeIter begin, RangeIter end, uint32_t id) {
    // With 1-5 and 8-12, id 5 already gives 8-12: a range that ends exactly at the id counts as
    // covered.
    return std::upper_bound(begin, end, id, [](uint32_t value, const ScanIdRange& r) { return value < r.last; });
}

}  // namespace

// ---- Iterator --------------------------------------------------------------------------

ScanCollection::Iterator& ScanCollection::Iterator::operator++() {
    m_colln->advance(*this);
    return *this;
}

// ---- Construction ----------------------------------------------------------------------

ScanCollection::ScanCollection(const PAL::SmartPtr<ScanPool>& pool) : m_pool(pool) {
    requirePool(86);
    m_pool->firstId();
    m_pool->lastId();
    m_pool->idRanges(m_ranges);
    recompute();
}

// Joins neighbouring ids into runs, which works because a std::set yields them ascending and
// without duplicates: 3, 4, 5, 9 become 3-5 and 9-9. An id below the pool's first or above its
// last throws; an empty set gives an empty collection.
ScanCollection::ScanCollection(const PAL::SmartPtr<ScanPool>& pool, const std::set<int32_t>& ids) : m_pool(pool) {
    requirePool(105);
    const uint32_t poolFirst = m_pool->firstId();
    const uint32_t poolLast = m_pool->lastId();
    std::vector<ScanIdRange> ranges;
    ranges.reserve(ids.size());
    bool open = false;
    ScanIdRange run{0, 0};
    for (const int32_t signedId : ids) {
        const uint32_t id = static_cast<uint32_t>(signedId);
        if (id < poolFirst || id > poolLast) unknownId(signedId, 122);
        if (open && id == run.last + 1) {
            run.last = id;
            continue;
        }
        if (open) ranges.push_back(run);
        run = {id, id};
        open = true;
    }
    // The last run has no following id to close it.
    if (open) ranges.push_back(run);
    m_ranges.assign(ranges.begin(), ranges.end());
    recompute();
}

void ScanCollection::requirePool(int32_t line) const {
    if (!m_pool) assertFailure(L"m_poolp is NULL", line);
}

// Has to run after a change of m_ranges. Both ends of a range count, hence the + 1: 1-5 and 8-12
// give 10 scans, first id 1 and last id 12.
void ScanCollection::recompute() {
    uint32_t count = 0;
    for (const ScanIdRange& r : m_ranges) count += r.last - r.first + 1;
    m_count = count;
    if (count == 0) {
        m_firstId = kUnknownScanId;
        m_lastId = kUnknownScanId;
        return;
    }
    m_firstId = m_ranges.front().first;
    m_lastId = m_ranges.back().last;
}

void ScanCollection::replaceRanges(std::vector<ScanIdRange>& ranges) {
    m_ranges.swap(ranges);
    recompute();
}

// ---- Iteration -------------------------------------------------------------------------

ScanCollection::Iterator ScanCollection::locate(uint32_t id) const {
    if (id == kUnknownScanId) return end();
    const RangeIter found = firstEndingAtOrAfter(m_ranges.begin(), m_ranges.end(), id);
    // An id in a gap gives end() here, whereas indexOf throws for it.
    if (found == m_ranges.end() || id < found->first) return end();
    return Iterator(this, m_pool->scan(static_cast<int32_t>(id)), static_cast<std::size_t>(found - m_ranges.begin()));
}

ScanCollection::Iterator ScanCollection::begin() const {
    if (m_ranges.empty()) return end();
    return locate(m_ranges.front().first);
}

ScanCollection::Iterator ScanCollection::end() const { return Iterator(this, PAL::SmartPtr<Scan>(), m_ranges.size()); }

// Moves to the next id within a range, or from its end to the first id of the next range: with 1-5
// and 8-12, 5 is followed by 8. Past the last range it leaves the same state that end() builds.
void ScanCollection::advance(Iterator& it) const {
    if (it.m_range >= m_ranges.size() || !it.m_scan) assertFailure(L"Invalid iterator", 341);
    const ScanIdRange& range = m_ranges[it.m_range];
    const uint32_t id = it.m_scan->id();
    if (id < range.first) assertFailure(L"Invalid range position", 345);
    if (id < range.last) {
        it.m_scan = m_pool->scan(static_cast<int32_t>(id + 1));
        return;
    }
    const std::size_t next = it.m_range + 1;
    if (next == m_ranges.size()) {
        it.m_scan = PAL::SmartPtr<Scan>();
        it.m_range = next;
        return;
    }
    it.m_scan = m_pool->scan(static_cast<int32_t>(m_ranges[next].first));
    it.m_range = next;
}

// Position counted from 0 with the gaps left out: with 1-5 and 8-12, id 9 lies 1 into its range
// with 5 scans before it, so the result is 6.
uint32_t ScanCollection::indexOf(uint32_t id) const {
    const RangeIter found = firstEndingAtOrAfter(m_ranges.begin(), m_ranges.end(), id);
    if (found == m_ranges.end() || id < found->first) unknownId(id, 198);
    uint32_t position = id - found->first;
    for (RangeIter r = m_ranges.begin(); r != found; ++r) position += r->last - r->first + 1;
    return position;
}

// ---- Narrowing -------------------------------------------------------------------------

void ScanCollection::checkIdRange(const ScanIdRange& range) {
    // Refusing 0 also keeps range.first - 1 in remove from wrapping.
    if (range.first < 1 || range.first > range.last || range.last > kMaxScanId)
        throw PAL::AppError(static_cast<int32_t>(0x80040419), PAL::Message(0xC8010019), 70, kSource);
}

// Appends the part of the collection within lo..hi to target. With 1-5, 8-12 and 20-30, lo 3 and
// hi 22 give 3-5, 8-12 and 20-22. Callers that append more than once must go upwards without
// overlap, or target loses its order.
void ScanCollection::appendIntersection(uint32_t lo, uint32_t hi, std::vector<ScanIdRange>& target) const {
    if (hi < lo) assertFailure(L"Invalid id range", 392);
    if (m_ranges.empty() || hi < m_firstId || lo > m_lastId) return;
    RangeIter low = firstEndingAtOrAfter(m_ranges.begin(), m_ranges.end(), lo);
    if (low == m_ranges.end()) assertFailure(L"Ran off end of ranges", 403);
    const RangeIter high = firstEndingAfter(low, m_ranges.end(), hi);

    // No range ends within lo..hi, so the result is at most one piece of this range; if hi is
    // below its first id, lo..hi lies in a gap.
    if (low == high) {
        if (hi < low->first) return;
        target.push_back({std::max(lo, low->first), std::min(hi, low->last)});
        return;
    }
    if (lo > low->first) {
        target.push_back({lo, low->last});
        ++low;
    }
    for (; low != high; ++low) target.push_back(*low);
    if (high != m_ranges.end() && high->first <= hi) target.push_back({high->first, std::min(high->last, hi)});
}

void ScanCollection::subset(const ScanIdRange& range) {
    checkIdRange(range);
    if (m_ranges.empty()) return;
    std::vector<ScanIdRange> kept;
    kept.reserve(m_ranges.size());
    appendIntersection(range.first, range.last, kept);
    replaceRanges(kept);
}

// Keeps what lies before and after the range. Removing 3-3 from 1-5 leaves 1-2 and 4-5, one range
// more, hence the + 1 in the reserve. The two comparisons skip a side with nothing left, whose
// bounds would be inverted and fail the assertion in appendIntersection.
void ScanCollection::remove(const ScanIdRange& range) {
    checkIdRange(range);
    if (m_ranges.empty()) return;
    std::vector<ScanIdRange> kept;
    kept.reserve(m_ranges.size() + 1);
    if (m_firstId < range.first) appendIntersection(m_firstId, range.first - 1, kept);
    if (range.last < m_lastId) appendIntersection(range.last + 1, m_lastId, kept);
    replaceRanges(kept);
}

// ---- Scan types ------------------------------------------------------------------------

void ScanCollection::uniqueScanTypes(ScanTypeSet& out) const {
    // Filled locally and swapped in last, so out keeps its content if reading a scan throws.
    ScanTypeSet found;
    for (Iterator it = begin(); it != end(); ++it) found.insert((*it)->scanType());
    out.swap(found);
}

void ScanCollection::subsetByScanType(const ScanTypeSet& types) {
    if (m_ranges.empty()) return;
    // An empty set selects nothing and empties the collection; for removeByScanType it means no
    // change.
    if (types.empty()) {
        std::vector<ScanIdRange> none;
        replaceRanges(none);
        return;
    }
    filterByScanType(types, true);
}

void ScanCollection::removeByScanType(const ScanTypeSet& types) {
    if (m_ranges.empty() || types.empty()) return;
    filterByScanType(types, false);
}

// Collects runs of neighbouring scans to keep. A run may span a gap in the ids, such as 5 followed
// by 8, so appendIntersection cuts it there. m_ranges must stay untouched until the end, because
// the iterator and the intersections read it.
void ScanCollection::filterByScanType(const ScanTypeSet& types, bool keep) {
    std::vector<ScanIdRange> kept;
    kept.reserve((static_cast<std::size_t>(m_count) + 1) / 2);
    bool runOpen = false;
    ScanIdRange run{0, 0};
    for (Iterator it = begin(); it != end(); ++it) {
        const bool listed = types.count((*it)->scanType()) > 0;
        const uint32_t id = (*it)->id();
        if (listed == keep) {
            if (!runOpen) run.first = id;
            run.last = id;
            runOpen = true;
            continue;
        }
        if (runOpen) appendIntersection(run.first, run.last, kept);
        runOpen = false;
    }
    if (runOpen) appendIntersection(run.first, run.last, kept);
    replaceRanges(kept);
}

}  // namespace raxoeng
