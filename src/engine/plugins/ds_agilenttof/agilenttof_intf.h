#pragma once
// The interface object of the Agilent TOF plug-in (format 11, "Agilent wiff"): one sample of
// a WIFF file of Agilent time-of-flight data read through the maker's component. Every cycle
// of every experiment of every period becomes one MS scan; the scans are ordered by
// retention time (equal times keep period and experiment order) and numbered from 1; the
// spectra are read on demand.

#include <string>
#include <vector>

#include "agilent_tof_com.h"
#include "ds/datasource_intf.h"
#include "ds/utils.h"
#include "platform/com/com_ptr.h"

namespace raxoeng {

class AgilentTofDataSourceIntf : public DataSourceIntf {
public:
    AgilentTofDataSourceIntf();
    ~AgilentTofDataSourceIntf() override;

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

private:
    // Period, cycle and experiment of one scan, all 0-based.
    struct ScanLocation {
        int32_t period;
        int32_t cycle;
        int32_t experiment;
    };

    void openRaw(const std::wstring& path, int32_t sample, bool browseOnly, const EventSocketPtr& events);
    void closeQuietly();
    ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    int64_t countCycles(agilenttof::ITofData* data, LONG periods, const EventSocketPtr& events);
    void readExperiment(agilenttof::ITofData* data, LONG period, LONG experiment, ScanTable& table,
                        const EventSocketPtr& events, const ProgressPtr& node);
    void numberScans(ScanTable& table);
    void readHeader(agilenttof::ITofData* data, HeaderInfo& header);
    void readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum& spectrum);
    com::ComPtr<agilenttof::ITofData> dataInterface();
    const ScanLocation& scanLocation(uint32_t scanId) const;
    void checkOpen() const;
    void checkScansReadable() const;

    GlobalInterfacePtr m_data;
    std::wstring m_dataPath;
    bool m_browseOnly = true;
    int32_t m_sampleIndex = 0;
    int32_t m_sampleCount = 0;
    bool m_centroided = false;
    std::vector<ScanLocation> m_scanLocations;
    RawSpecInfoCache m_rawSpecInfos;
};

}  // namespace raxoeng
