/*
 * Holds a data source's scans in memory, built once from its table of headers, and finds them by
 * id. The constructor runs build, which checks that ids ascend, replaces values that are not
 * finite, numbers the cycles and records runs of consecutive ids in m_blocks. Lookups depend on
 * that order: with no gaps m_blocks stays empty and an id becomes an index by subtraction,
 * otherwise a binary search finds the run first. An empty table is accepted with a warning, after
 * which the id lookups throw.
 */
#include "eng/scan_pool.h"

#include <algorithm>
#include <cmath>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"

namespace raxoeng {
namespace {

const char* const kSource = "scan_pool";

[[noreturn]] void assertFailure(const wchar_t* text, int32_t line) { throw PAL::AssertFailure(text, line, kSource); }

[[noreturn]] void unknownId(int32_t id, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(0x80040808), PAL::Message(0xC8020008).arg(static_cast<int>(id)), line,
                        kSource);
}

// A known charge must not contradict a known polarity: positive ions carry positive
// charges, negative ions negative ones.
void checkChargeSign(const ScanHeader& header) {
    const int16_t charge = header.precursorCharge;
    if (charge == kUnknownCharge) return;
    const int32_t polarity = header.scanType.ionPolarity;
    // An unknown polarity satisfies neither half, so such a header passes with a charge of either
    // sign.
    const bool contradicts = (polarity == raxoIonPolarityPos && charge < 0) || (polarity == raxoIonPolarityNeg && charge > 0);
    if (!contradicts) return;
    PAL::Message message(0xC802004D);
    message.arg(static_cast<unsigned int>(header.id)).arg(static_cast<int>(charge)).arg(static_cast<int>(polarity));
    throw PAL::AppError(static_cast<int32_t>(0x8004084D), message, 147, kSource);
}

// Scans of which one value, as the plug-in read it from the file, was not a finite number:
// how many, and the first.
struct NotFiniteCount {
    uint32_t scans = 0;
    uint32_t first = 0;
};

// One tally per kind of value, because a single scan can fail in several of them and each kind has
// its own warning.
struct NotFiniteValues {
    NotFiniteCount intensities;
    NotFiniteCount precursors;
    NotFiniteCount times;
};

// Takes `value` as absent (0.0) when it is not a finite number, counting the scan.
void takeFinite(double& value, uint32_t id, NotFiniteCount& count) {
    if (std::isfinite(value)) return;
    // The post-increment tests the count before this scan, so only the first one counted stores
    // its id.
    if (count.scans++ == 0) count.first = id;
    value = 0.0;
}

// The header with a total intensity, precursor m/z or retention time that is not a finite
// number taken as absent (0.0), as a point with such a value is dropped: such a value would
// make the TIC's sums and places, the precursor's mass and every export of it garbage.
ScanHeader finiteValues(const ScanHeader& header, NotFiniteValues& notFinite) {
    // Works on a copy, which leaves the caller's table as it was read.
    ScanHeader checked = header;
    takeFinite(checked.intensity, checked.id, notFinite.intensities);
    takeFinite(checked.precursorMz, checked.id, notFinite.precursors);
    takeFinite(checked.retentionTime, checked.id, notFinite.times);
    return checked;
}

// One warning for all the scans of one kind of value, naming how many and the first.
void reportNotFinite(const EventSocketPtr& log, uint32_t message, const NotFiniteCount& count) {
    if (count.scans == 0) return;
    PAL::sendLog(log, PAL::LogEvent::kWarning,
                 PAL::Message(message).arg(static_cast<unsigned int>(count.scans)).arg(static_cast<unsigned int>(count.first)));
}

// Full MS1 scans and scans of unknown type begin a cycle; calibration scans never do.
bool beginsCycle(const ScanType& type) {
    return type.levelIndex() < 1 && type.scanClass != raxoScanClassCalib;
}

}  // namespace

ScanPool::ScanPool(const PAL::SmartPtr<DataSourceIntf>& intf, const ScanTable& table, int32_t format,
                   const std::wstring& path, const PAL::SmartPtr<DataSourceHeader>& header,
                   const EventSocketPtr& log)
    : m_firstId(kUnknownScanId),
      m_lastId(kUnknownScanId),
      m_experimentType(-1),
      m_ticStyle(0),
      m_format(format),
      m_path(path),
      m_header(header) {
    if (!intf) assertFailure(L"intfp is NULL", 36);
    if (!table || table->empty()) {
        PAL::sendLog(log, PAL::LogEvent::kWarning, PAL::Message(0x8C020011));
    } else {
        build(intf, *table, log);
    }
    // These two are asked for even when there are no scans. TIC::build falls back on the pool's
    // TIC style when its own options say auto.
    m_experimentType = intf->callGetExperimentType();
    m_ticStyle = intf->callGetTICStyle();
}

// The list must not be empty, since its front and back are read at once; the constructor sees to
// that. A failed check throws, which also ends the construction of the pool.
void ScanPool::build(const PAL::SmartPtr<DataSourceIntf>& intf, const std::vector<ScanHeader>& headers,
                     const EventSocketPtr& log) {
    const std::size_t n = headers.size();
    if (n > kMaxScanId) assertFailure(L"Too many scans", 48);
    m_firstId = headers.front().id;
    if (m_firstId == 0) assertFailure(L"First scan id too small", 54);
    m_lastId = headers.back().id;
    // The loop below insists on ascending ids, so bounding the last one bounds them all.
    if (m_lastId > kMaxScanId) assertFailure(L"Last scan id too big", 58);

    m_scans.reserve(n);
    m_blocks.reserve(n / 2);
    const PAL::WeakPtr<DataSourceIntf> weakIntf(intf);
    // Here kUnknownScanId means that no scan has been seen yet, so the first header skips the
    // comparisons with a predecessor.
    uint32_t previousId = kUnknownScanId;
    uint32_t runStart = 0;
    int32_t cycle = 0;
    uint32_t invalid = 0;
    NotFiniteValues notFinite;
    // Starts true so that the first scan opens cycle 1 whatever its type, even if beginsCycle
    // would refuse it.
    bool newCycle = true;
    bool timesDisordered = false;
    double previousTime = 0.0;

    for (const ScanHeader& given : headers) {
        const ScanHeader header = finiteValues(given, notFinite);
        const uint32_t id = header.id;
        if (previousId != kUnknownScanId) {
            if (id == kUnknownScanId) assertFailure(L"Unknown scan id", 84);
            if (id <= previousId) assertFailure(L"Scan ids are not ascending", 86);
            // A gap closes the current run. For ids 1, 2, 3, 7, 8 the step to 7 stores {3, 0}, the
            // last id and start index of the first run, and sets runStart to 3; the end of build
            // adds {8, 3}.
            if (id - previousId > 1) {
                m_blocks.push_back({previousId, runStart});
                runStart = static_cast<uint32_t>(m_scans.size());
            }
            if (beginsCycle(header.scanType)) newCycle = true;
        }
        previousId = id;
        if (newCycle) {
            ++cycle;
            newCycle = false;
            if (log) {
                PAL::Message message(0x4C030003);
                message.arg(static_cast<unsigned int>(id)).arg(header.retentionTime, 8, 'g').arg(static_cast<int>(cycle));
                PAL::sendLog(log, PAL::LogEvent::kDebug3, message);
            }
        }
        if (!timesDisordered) {
            // Equal times are in order. A time that finiteValues set to 0.0 counts as disorder
            // once a positive time has gone before it. After the first disorder the test is
            // skipped, as one warning covers the whole table.
            if (!(header.retentionTime >= previousTime))
                timesDisordered = true;
            else
                previousTime = header.retentionTime;
        }
        checkChargeSign(header);
        PAL::SmartPtr<Scan> scan(new Scan(header, weakIntf, cycle));
        // Invalid scans are counted but still stored, because scan() computes indexes on the basis
        // of one entry per header.
        if (!scan->isValid()) ++invalid;
        m_scans.push_back(scan);
    }

    if (log) {
        if (timesDisordered) PAL::sendLog(log, PAL::LogEvent::kWarning, PAL::Message(0x8C020012));
        if (invalid > 0) PAL::sendLog(log, PAL::LogEvent::kInfo, PAL::Message(0x4C020023).arg(static_cast<unsigned int>(invalid)));
        reportNotFinite(log, 0x8C020081, notFinite.intensities);
        reportNotFinite(log, 0x8C020082, notFinite.precursors);
        reportNotFinite(log, 0x8C020084, notFinite.times);
    }
    // The last run is closed only if a gap was found earlier. An empty m_blocks is how scan and
    // idRanges recognise a single unbroken run.
    if (!m_blocks.empty()) m_blocks.push_back({m_lastId, runStart});
    m_blocks.shrink_to_fit();
}

void ScanPool::requireScans(int32_t line) const {
    if (m_scans.empty()) throw PAL::AppError(static_cast<int32_t>(0x80040809), PAL::Message(0xC8020009), line, kSource);
}

PAL::SmartPtr<Scan> ScanPool::scan(int32_t id) const {
    requireScans(198);
    // The cast turns a negative id into 2147483648 or more, so it is judged by the same upper
    // bound as other ids.
    const uint32_t wanted = static_cast<uint32_t>(id);
    if (wanted < m_firstId || wanted > m_lastId) unknownId(id, 204);
    // Without gaps the position is the distance from the first id: with first id 10, id 12 is at
    // index 2.
    if (m_blocks.empty()) return m_scans[wanted - m_firstId];

    // Finds the first run that ends at or after the wanted id. With runs 1 to 3 and 7 to 8, stored
    // as {3, 0} and {8, 3}, id 8 selects the second run and gives index 3 + (8 - 7) = 4.
    const auto block = std::lower_bound(m_blocks.begin(), m_blocks.end(), wanted,
                                        [](const ScanIdBlock& b, uint32_t value) { return b.lastId < value; });
    // Cannot happen while the last block ends at m_lastId, since larger ids were refused above.
    if (block == m_blocks.end()) assertFailure(L"Scan id offset missing", 221);
    const uint32_t runFirst = m_scans[block->startIndex]->id();
    // The id lies in the gap before this run: id 5 in the example selects the run 7 to 8, which
    // starts after it.
    if (wanted < runFirst) unknownId(id, 232);
    const PAL::SmartPtr<Scan>& found = m_scans[block->startIndex + (wanted - runFirst)];
    if (found->id() != wanted) assertFailure(L"Scan id mismatch", 240);
    return found;
}

uint32_t ScanPool::firstId() const {
    requireScans(251);
    return m_firstId;
}

uint32_t ScanPool::lastId() const {
    requireScans(263);
    return m_lastId;
}

void ScanPool::idRanges(std::vector<ScanIdRange>& out) const {
    // Checked before the clear, so the caller's vector keeps its content when this throws.
    requireScans(275);
    out.clear();
    if (m_blocks.empty()) {
        out.push_back({m_firstId, m_lastId});
        return;
    }
    out.reserve(m_blocks.size());
    // Only the end of each run is stored, so its first id is read from the scan at the start
    // index. Runs 1 to 3 and 7 to 8 yield {1, 3} and {7, 8}.
    for (const ScanIdBlock& block : m_blocks) out.push_back({m_scans[block.startIndex]->id(), block.lastId});
}

}  // namespace raxoeng
