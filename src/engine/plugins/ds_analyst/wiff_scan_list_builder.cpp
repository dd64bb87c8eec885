/*
 * Walks the periods of a sample and deals each period's scans out to its experiments in turn,
 * making one entry per scan. For dependent scan types a precursor is looked up in one source,
 * chosen by properties of the whole sample: the run-time records, else the scan index, else the
 * method. The run-time records are matched by a running position instead of a scan number, so
 * entries must be built in acquisition order, and a second build() on the same object would go on
 * from where the first stopped.
 */
#include "wiff_scan_list_builder.h"

#include "ds/utils.h"
#include "wiff_codes.h"
#include "wiff_error.h"
#include "wiff_sample.h"

namespace raxoeng {
namespace {

// All limits are compared with a strict "greater than", so a precursor of exactly 30 passes the
// two 29.9 limits but not kFixedLimit.
constexpr double kRunTimeLimit = 29.9;
constexpr double kRecordedLimit = 29.9;
constexpr double kZoomRecordedLimit = 49.9;
constexpr double kFixedLimit = 30.0;

// Scan type codes of dependent (MS/MS) scans whose precursor is looked for.
bool isDependentCode(int32_t code) { return code == 6 || (code >= 9 && code <= 14); }

// The class of a run-time entry from its scan type code.
int32_t runTimeClass(int32_t code) {
    if (code == 6 || code == 9 || code == 10 || code == 11 || code == 14) return 2;
    if (code == 13) return 3;
    return 1;
}

}  // namespace

WiffScanListBuilder::WiffScanListBuilder(const WiffSample& sample, const EventSocketPtr& events)
    : m_sample(sample), m_events(events) {}

std::vector<WiffScanListEntry> WiffScanListBuilder::build() {
    std::vector<WiffScanListEntry> list;
    list.reserve(m_sample.totalScans());
    const auto& periods = m_sample.periods();
    const auto& counts = m_sample.scanCounts();
    for (size_t p = 0; p < periods.size(); ++p) {
        // A period that has no recorded count is taken as having no scans, which keeps the index
        // inside counts.
        const uint32_t scans = p < counts.size() ? static_cast<uint32_t>(counts[p]) : 0;
        const auto& experiments = periods[p].experiments;
        // Must come before the loop, where the number of experiments is a divisor.
        if (scans > 0 && experiments.empty()) throw WiffError(wiff::kResultFail);
        int32_t cycle = 0;
        for (uint32_t k = 0; k < scans; ++k) {
            // With 3 experiments, k = 4 gives experiment 1, and cycle is 1 because it went up
            // after k = 2.
            const uint32_t e = k % static_cast<uint32_t>(experiments.size());
            const WiffExperiment& experiment = experiments[e];
            WiffScanListEntry entry;
            entry.period = static_cast<int32_t>(p);
            entry.cycle = cycle;
            entry.experiment = static_cast<int32_t>(e);
            entry.polarityCode = experiment.polarityCode();
            entry.scanTypeCode = experiment.scanTypeCode();
            if (isDependentCode(entry.scanTypeCode)) findPrecursor(entry, experiment, k);
            list.push_back(entry);
            if (e + 1 == experiments.size()) ++cycle;
        }
    }
    return list;
}

void WiffScanListBuilder::findPrecursor(WiffScanListEntry& entry, const WiffExperiment& experiment, uint32_t k) {
    // The first source that applies is final: a sample with run-time records gets no precursor
    // from the index or the method, even when its record has none to offer.
    if (m_sample.m_hasRealTime) {
        fromRealTime(entry, k);
        return;
    }
    if (m_sample.isInformationDependent()) {
        fromScanIndex(entry, k);
        return;
    }
    fromMethod(entry, experiment);
}

// Entry j of the run-time records belongs to the j-th dependent scan of the sample.
void WiffScanListBuilder::fromRealTime(WiffScanListEntry& entry, uint32_t k) {
    // The position moves on before any check, so a record without a usable m/z still uses up its
    // place and later scans keep their own records.
    const size_t position = m_realTimePosition++;
    if (position >= m_sample.m_realTime.size()) return;
    const WiffRealTimeEntry& runTime = m_sample.m_realTime[position];
    if (runTime.mz > kRunTimeLimit) {
        entry.precursorMz = runTime.mz;
        if (m_sample.m_hasRealTimeEx) applyRealTimeEx(entry, runTime);
        return;
    }
    if (!m_events || k >= m_sample.scanIndex().size()) return;
    const WiffIndexEntry& index = m_sample.scanIndex()[k];
    // Written as a negation so that a NaN intensity also ends here without a warning.
    if (!(index.intensity > 0.0)) return;
    PAL::Message message(0x8C020024);
    message.arg(k + 1).arg(index.retentionTime * 0.001, 8);
    sendLogEvent(m_events, PAL::LogEvent::kWarning, message);
}

// Only the entries that exist are visited, however large the recorded range.
void WiffScanListBuilder::applyRealTimeEx(WiffScanListEntry& entry, const WiffRealTimeEntry& runTime) const {
    const auto& entries = m_sample.m_realTimeEx;
    // Indices are 1-based, so 0 is raised to 1 to keep i - 1 from wrapping. A first index of 5
    // with a count of 3 visits i = 5, 6 and 7, which are elements 4 to 6 of the vector.
    const uint64_t first = runTime.firstIndex == 0 ? 1 : runTime.firstIndex;
    const uint64_t end = static_cast<uint64_t>(runTime.firstIndex) + runTime.count;  // one past the last, 1-based
    for (uint64_t i = first; i < end && i <= entries.size(); ++i) {
        const WiffRealTimeExEntry& ex = entries[static_cast<size_t>(i - 1)];
        // An MS level 3 entry replaces the precursor m/z itself, while other entries only add a
        // charge when their m/z equals the run-time one exactly. The comparison uses runTime.mz,
        // so an earlier replacement does not affect it. The last matching entry wins.
        if (runTimeClass(ex.scanTypeCode) == 3) {
            entry.precursorMz = ex.mz;
            if (ex.charge != 0) entry.precursorCharge = ex.charge;
        } else if (ex.mz == runTime.mz && ex.charge != 0) {
            entry.precursorCharge = ex.charge;
        }
    }
}

void WiffScanListBuilder::fromScanIndex(WiffScanListEntry& entry, uint32_t k) const {
    if (k >= m_sample.scanIndex().size()) return;
    const WiffIndexEntry& index = m_sample.scanIndex()[k];
    const double recorded = index.precursorMz;
    // Code 12 has its own higher limit and takes no charge from the index.
    if (entry.scanTypeCode == 12) {
        if (recorded > kZoomRecordedLimit) entry.precursorMz = recorded;
        return;
    }
    if (!(recorded > kRecordedLimit)) return;
    entry.precursorMz = recorded;
    // For code 13 precursorValue is read as a second m/z that replaces the first when it is above
    // the limit; for the other codes it carries a charge.
    if (entry.scanTypeCode == 13) {
        const double second = static_cast<double>(index.precursorValue);
        if (second > kRecordedLimit) entry.precursorMz = second;
        return;
    }
    // Only the low 16 bits count, read as signed: 0x00010002 gives charge 2 and 0x0000FFFF gives
    // -1.
    const int16_t charge = static_cast<int16_t>(index.precursorValue & 0xFFFF);
    if (charge != 0) entry.precursorCharge = charge;
}

void WiffScanListBuilder::fromMethod(WiffScanListEntry& entry, const WiffExperiment& experiment) {
    if (experiment.fixedPrecursor() > kFixedLimit) entry.precursorMz = experiment.fixedPrecursor();
    // Runs after the fixed precursor is stored, so that a usable second precursor overrides it for
    // code 13.
    if (entry.scanTypeCode == 13 && experiment.qtrap.read && experiment.qtrap.secondPrecursor > kFixedLimit)
        entry.precursorMz = experiment.qtrap.secondPrecursor;
}

}  // namespace raxoeng
