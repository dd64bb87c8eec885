#pragma once
// AximaIntf: the interface object of the Shimadzu Axima plug-in (format 7). It opens one
// sample of an Axima data set (named by its run file, plain or gzip-compressed) with its run,
// statistics, calibration and raw files, and serves one scan per sample; for an LC spot plate
// (a base path ending in "LCSpots0001") it serves one scan per spot, each followed by the
// MS/MS runs found beside the plate for that spot.
//
// Open parameters are refused (AppError 0x8004081B); a second open is AppError 0x80040800; a
// sample number that the run does not hold is AppError 0x80040804; queries before an open, or
// that need a full open after a browse open, are AppError 0x80040801. The readers' failures
// pass through unchanged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "axima_copies.h"
#include "axima_spot_ref.h"
#include "ds/datasource_intf.h"

namespace raxoeng {

class AximaCalibFile;
class AximaRawFile;
class AximaRunFile;
class AximaStatsFile;

class AximaIntf : public DataSourceIntf {
public:
    AximaIntf();
    ~AximaIntf() override;

    void openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) override;
    ScanTable open(const std::wstring& path, int32_t sample, const OpenParams& params,
                   const EventSocketPtr& events, const ProgressPtr& progress) override;
    int32_t getSampleCount() override;
    HeaderInfo getHeaderInfo() override;
    bool isDataAcquisitionComplete() override;
    bool isCentroided() override;
    int32_t getExperimentType() override;
    int32_t getTICStyle() override;
    void getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) override;
    DsSpectrumPtr getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) override;

    // The data set's path without ".run.gz" or ".run" (compared without regard to case).
    static std::wstring basePathOf(const std::wstring& path);
    // True when the base path ends with exactly "LCSpots0001".
    static bool isLcSpotPath(const std::wstring& basePath);
    // The spot time of a spot text: "<name>-HH:MM:SS" gives its seconds; anything else 0.
    static double spotTime(const std::wstring& spotText);
    // The scan description of a sample: class MS, the polarity, the MS level and precursor.
    static OpenParams buildScanType(const AximaRunFile& run, const AximaCalibFile& calibration, bool negative);

private:
    void openFiles(const std::wstring& path, uint32_t sample, const EventSocketPtr& events);
    ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    ScanTable buildSpotScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    HeaderInfo headerItems() const;
    void checkOpen() const;
    void checkFullyOpen() const;

    // The decompressed copies of the data set, shared by every reader of it.
    std::shared_ptr<AximaCopies> m_copies;
    std::unique_ptr<AximaCalibFile> m_calibration;
    std::unique_ptr<AximaStatsFile> m_statistics;
    std::unique_ptr<AximaRunFile> m_run;
    std::unique_ptr<AximaRawFile> m_raw;
    uint32_t m_sampleNumber = 0;
    bool m_browseOnly = true;
    bool m_lcSpotMode = false;
    OpenParams m_sampleScanType;
    std::wstring m_basePath;
    std::vector<AximaSpotRef> m_spots;  // LC spot mode: entry i serves scan id i + 1
};

}  // namespace raxoeng
