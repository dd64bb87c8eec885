#pragma once
// One sample of a WIFF file: its description, acquisition method, scan index, scans per
// period, calibration, run-time precursor records, and the scan list built from them. It
// reads single scans on demand.

#include <cstdint>
#include <memory>
#include <vector>

#include "ds/datasource_intf.h"
#include "platform/storage/storage.h"
#include "scan_file.h"
#include "wiff_method.h"
#include "wiff_records.h"
#include "wiff_scan.h"
#include "wiff_scan_kinds.h"
#include "wiff_stream.h"

namespace raxoeng {

class WiffSample {
public:
    // Sample `number` (1-based) of the sample list; `scanDataOffset` is where its data start
    // in the companion file (unused without one).
    WiffSample(int32_t number, const WiffSampleEntry& entry, uint64_t scanDataOffset);
    WiffSample(const WiffSample&) = delete;
    WiffSample& operator=(const WiffSample&) = delete;

    // Reads the sample; with `browse` only its description and method. `scanFile` is the open
    // companion file or null. Returns a reader result code (kOk on success); mandatory parts
    // that are missing or unreadable throw WiffError.
    int32_t load(const storage::Storage* sampleSubtree, const storage::Storage* methodSubtree, bool browse,
                 const ScanFile* scanFile, const EventSocketPtr& events);

    int32_t number() const { return m_number; }
    int32_t acquisitionTime() const { return m_entry.acquisitionTime; }
    const WiffSampleDescription& description() const { return m_description; }
    const WiffMethod& method() const { return m_method; }
    const std::vector<WiffPeriod>& periods() const { return m_method.periods(); }
    // Checked access: AssertFailure "Wrong period index", "Can't get experiment info",
    // "Invalid mass range index", "Invalid index entry".
    const WiffPeriod& period(int32_t p) const;
    const WiffExperiment& experiment(int32_t p, int32_t e) const;
    static const WiffMassRange& massRange(const WiffExperiment& experiment, uint32_t r);
    const WiffIndexEntry& indexEntry(uint32_t i) const;
    const std::vector<WiffIndexEntry>& scanIndex() const { return m_index; }
    const std::vector<int32_t>& scanCounts() const { return m_scanCounts; }
    // The number of scans of the sample: the sum of "Rsrc".
    uint32_t totalScans() const { return m_totalScans; }
    const std::vector<WiffScanListEntry>& scanList() const { return m_scanList; }
    bool isInformationDependent() const { return m_informationDependent; }
    // Classifies a scan type and records its kind in the sample's flags.
    ScanType classify(int32_t scanTypeCode, int32_t polarityCode) { return m_kinds.classify(scanTypeCode, polarityCode); }
    const WiffScanKinds& kinds() const { return m_kinds; }
    // raxoExperimentType_e of the sample, from its scan count and flags.
    int32_t experimentType() const;
    // Posts the method's periods, experiments and mass ranges as debug events.
    void logMethod(const EventSocketPtr& events);
    // Reads, decodes and converts scan `index` (0-based) and sets the spectrum's format code,
    // profile state and step value or parameters. Reader failures throw WiffError.
    std::unique_ptr<WiffScan> getScan(uint32_t index, const EventSocketPtr& events, DsSpectrum& spectrum);

private:
    bool decideInformationDependent();
    void loadScanRecords(const storage::Storage& sampleStorage, const EventSocketPtr& events);
    std::vector<uint8_t> readScanBytes(const WiffIndexEntry& entry) const;
    void convertTimeData(WiffScan& scan, uint32_t index, const WiffExperiment& experiment, const EventSocketPtr& events,
                         DsSpectrum& spectrum) const;

    int32_t m_number;
    WiffSampleEntry m_entry;
    uint64_t m_scanDataOffset;
    const ScanFile* m_scanFile = nullptr;
    std::unique_ptr<storage::Storage> m_sampleStorage;
    std::unique_ptr<storage::Storage> m_methodStorage;
    WiffSampleDescription m_description;
    WiffMethod m_method;
    std::vector<WiffIndexEntry> m_index;
    std::vector<int32_t> m_scanCounts;
    uint32_t m_totalScans = 0;
    WiffTofCalibration m_calibration;
    bool m_hasRealTime = false;
    bool m_hasRealTimeEx = false;
    std::vector<WiffRealTimeEntry> m_realTime;
    std::vector<WiffRealTimeExEntry> m_realTimeEx;
    double m_binWidth = 0.625;
    std::unique_ptr<WiffStream> m_scanStream;
    std::vector<WiffScanListEntry> m_scanList;
    bool m_informationDependent = false;
    WiffScanKinds m_kinds;

    friend class WiffScanListBuilder;
};

}  // namespace raxoeng
