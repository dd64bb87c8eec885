/*
 * Turns the sample's scan list into the engine's scan table, one cycle at a time. The build method
 * makes a header for each list entry and holds it in m_pending until the cycle number changes;
 * flushCycle then passes the group on to the table without its unneeded empty scans. Ids count
 * list entries, not table rows, so a dropped scan leaves a gap and id - 1 remains the index by
 * which AnalystIntf reads the spectrum.
 */
#include "analyst_scan_table_builder.h"

#include <algorithm>

#include "ds/utils.h"
#include "pal/app_error.h"
#include "pal/progress.h"

namespace raxoeng {
namespace {

const char* const kSource = "analyst_intf";
constexpr double kMillisecondsToSeconds = 0.001;

}  // namespace

AnalystScanTableBuilder::AnalystScanTableBuilder(WiffSample& sample, const EventSocketPtr& events)
    : m_sample(sample), m_events(events) {}

ScanTable AnalystScanTableBuilder::build(const ProgressPtr& progress) {
    if (m_events) {
        sendLogEvent(m_events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
        m_sample.logMethod(m_events);
    }
    // Scan counts of periods the method does not have add no scans to the list, so the table
    // never runs past the end of the list.
    const uint32_t total = static_cast<uint32_t>(std::min<size_t>(m_sample.totalScans(), m_sample.scanList().size()));
    ScanTable table(new std::vector<ScanHeader>());
    table->reserve(total);
    const PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(progress, total, 1));

    uint32_t id = 1;
    int32_t previousCycle = -1;
    uint32_t groupStart = 0;
    int32_t groupMaximum = -1;
    for (uint32_t i = 0; i < total; ++i) {
        // Tested before the header is made, so no id above kMaxScanId gets into the table.
        if (id > kMaxScanId) throw PAL::AppError(static_cast<int32_t>(0x80040819), PAL::Message(0xC8020019), 448, kSource);
        const WiffScanListEntry& entry = m_sample.scanList()[i];
        const WiffIndexEntry& indexEntry = m_sample.indexEntry(i);
        if (entry.cycle != previousCycle) {
            // Writes out the cycle before this one, using its start and maximum before they are
            // reset below. At the first entry nothing is pending and nothing is written.
            flushCycle(groupStart, groupMaximum, *table);
            groupStart = i;
            previousCycle = entry.cycle;
            groupMaximum = -1;
            sendLogEvent(m_events, PAL::LogEvent::kDebug2, PAL::Message(0x4C032AFC).arg(entry.cycle));
        }
        m_pending.push_back(makeHeader(i, id));
        ++id;
        // Only scans with data raise the maximum. It stays -1 for a wholly empty cycle, and with
        // levels from 0 up flushCycle then keeps none of it.
        if (!indexEntry.empty()) groupMaximum = std::max(groupMaximum, m_pending.back().scanType.levelIndex());
        node->step();
    }
    const auto& periods = m_sample.periods();
    // No cycle change follows the last group, so it is written here, but only if it has one scan
    // for each experiment of the last period. With 4 experiments, a final cycle cut off after 3
    // scans is left out.
    if (!periods.empty() && m_pending.size() == periods.back().experiments.size())
        flushCycle(groupStart, groupMaximum, *table);
    return table;
}

ScanHeader AnalystScanTableBuilder::makeHeader(uint32_t index, uint32_t id) {
    const WiffScanListEntry& entry = m_sample.scanList()[index];
    const WiffIndexEntry& indexEntry = m_sample.indexEntry(index);
    ScanHeader header;
    header.id = id;
    header.scanType = m_sample.classify(entry.scanTypeCode, entry.polarityCode);
    header.label.kind = 0;
    header.label.pce = {entry.period, entry.cycle, entry.experiment};
    header.retentionTime = indexEntry.retentionTime * kMillisecondsToSeconds;
    header.intensity = indexEntry.intensity;
    header.precursorMz = entry.precursorMz;
    header.precursorCharge = entry.precursorCharge;
    // The tracker is called in ascending id order and also sees scans that flushCycle later drops.
    header.precursorId =
        m_sample.isInformationDependent() ? m_tracker.precursorScanId(header.scanType, id) : kUnknownScanId;
    return header;
}

// Keeps a scan that has data, or whose level lies below the highest level with data in its cycle.
// With levels 0, 1, 1 and data only in the second scan the maximum is 1: the empty level 0 scan
// stays and the empty third one is dropped. The groupStart argument must be the list index of the
// first pending header, since scanIndex advances in step with m_pending.
void AnalystScanTableBuilder::flushCycle(uint32_t groupStart, int32_t groupMaximum, std::vector<ScanHeader>& output) {
    uint32_t scanIndex = groupStart;
    for (const ScanHeader& header : m_pending) {
        const bool keep = header.scanType.levelIndex() < groupMaximum || !m_sample.indexEntry(scanIndex).empty();
        ++scanIndex;
        if (keep) {
            output.push_back(header);
            continue;
        }
        if (!m_events) continue;
        PAL::Message message(0x4C030001);
        message.arg(header.id).arg(header.retentionTime, 8);
        sendLogEvent(m_events, PAL::LogEvent::kDebug3, message);
    }
    m_pending.clear();
}

}  // namespace raxoeng
