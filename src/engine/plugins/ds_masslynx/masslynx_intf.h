#pragma once
// The interface object of the MassLynx plug-in (format 2): opens a MassLynx ".raw" folder
// through the SDK's data cluster, builds the scan table from the SDK's functions and their
// TIC, reads the header items from the folder's "_header.txt" and reads raw spectra on
// demand, correcting their m/z values with the lock-mass correction when it is on.
//
// Functions of the types "TOFS", "MTOF" and "TOF MS" give MS scans, "TOFD" MS/MS scans;
// other types keep their scans with an unknown scan type. Scans of the raw data's own
// lock-spray function and of MALDI reference ranges are calibration scans (class 6).
// Only data functions (MS or MS/MS, not the raw lock-spray function) are corrected.
//
// Lock-mass correction: each lock scan gets the ratio of a lock mass to its measured m/z
// (from the lock scans combined around it); a scan's factor is interpolated by scan id
// between the nearest lock scans with a ratio before and after it, or taken from the one
// found on one side only; no ratio on either side leaves the scan uncorrected. Factors
// are cached per scan, with the scans between two lock scans filled on the way.
//
// Counts from the SDK are checked before they size anything: more than kMaxFunctions
// functions is SDK error 14, more than kMaxScans scans in all (or in the lock function)
// is AppError 0x80040819.

#include <cstdint>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/raw_spec_info_cache.h"
#include "lock_spray_settings.h"
#include "ml_data_cluster.h"
#include "mlraw_api.h"

namespace raxoeng {

class MassLynxDataSourceIntf : public DataSourceIntf {
public:
    static constexpr uint32_t kMaxFunctions = 32767;  // function numbers are 16-bit in scan labels
    static constexpr uint32_t kMaxScans = 1u << 24;

    MassLynxDataSourceIntf();
    ~MassLynxDataSourceIntf() override;

    void openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) override;
    ScanTable open(const std::wstring& path, int32_t sample, const OpenParams& params, const EventSocketPtr& events,
                   const ProgressPtr& progress) override;
    int32_t getSampleCount() override;
    HeaderInfo getHeaderInfo() override;
    bool isDataAcquisitionComplete() override;
    bool isCentroided() override;
    int32_t getExperimentType() override;
    int32_t getTICStyle() override;
    void getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) override;
    DsSpectrumPtr getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) override;

    // The lock ratio of the lock scan with this 1-based index within the lock function;
    // AssertFailure "Index out of range lockspray" outside the list.
    float lockRatio(uint32_t index) const;
    // The factor for every m/z of the scan: 1.0 with the correction off, FLT_MAX when no
    // lock information reaches the scan.
    float massCorrection(uint32_t scanId, const EventSocketPtr& events);

private:
    struct ScanLocation {
        int16_t function;  // 1-based
        int32_t index;     // 1-based
    };
    struct FunctionKind {
        int32_t scanClass = -1;
        int16_t msLevel = -1;
        int32_t polarity = -1;
        bool known = false;
    };
    struct ReferenceRange {
        int64_t first;
        int64_t last;
    };

    void openRaw(const std::wstring& path, int32_t sample);
    void checkOpen() const;
    void checkScansReadable() const;
    const ScanLocation& scanLocation(uint32_t scanId) const;

    ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    void buildScans(ScanTable& table, const EventSocketPtr& events, const ProgressPtr& progress);
    void readLockSprayDescription(uint32_t functionCount, const EventSocketPtr& events);
    void chooseLockFunction();
    FunctionKind functionKind(int32_t function, const std::string& type, const std::string& ionMode);
    std::vector<ReferenceRange> referenceRanges(int32_t function, const EventSocketPtr& events);
    void addFunctionScans(int32_t function, uint32_t scanCount, MLRawAccessInterface* access,
                          MLRawMSMSInterface* msms, std::vector<ScanHeader>& scans, const EventSocketPtr& events,
                          const ProgressPtr& progress);
    double precursorMz(MLRawMSMSInterface* msms, int32_t function, uint32_t scan, const EventSocketPtr& events);
    void numberScans(std::vector<ScanHeader>& scans);
    void computeLockRatios(const EventSocketPtr& events, const ProgressPtr& progress);
    float lockScanRatio(int32_t scan, MLRawSpecInterface* spec, const EventSocketPtr& events);
    bool lockRatioOfScan(uint32_t scanId, float& ratio) const;

    MlDataCluster dataCluster;
    bool opened = false;
    bool browseOnly = false;
    std::wstring dataPath;
    bool hasMs = false;
    bool hasMsMs = false;
    bool centroided = false;
    RawSpecInfoCache rawSpecInfos;
    std::vector<ScanLocation> scanLocations;
    uint32_t lockStep = 0;
    LockSpraySettings lockSpray;
    std::vector<float> correctionCache;
    std::vector<float> lockRatios;
    std::vector<bool> dataFunctions;
    int32_t rawLockFunction = -1;
    bool rawHasLock = false;
    uint32_t rawLockScanCount = 0;
    int32_t lockFunctionIndex = -1;
    bool lockInUse = false;
    uint32_t lockScanCount = 0;
};

}  // namespace raxoeng
