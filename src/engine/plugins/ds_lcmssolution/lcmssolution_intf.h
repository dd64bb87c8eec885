#pragma once
// The interface object of the LCMSsolution plug-in (format 8, "Shimadzu LCMS-IT-TOF"): the
// one sample of an LCMS-IT-TOF data file read through the maker's LCMSsolution component.
// Every scan of the component's scan arrays becomes one scan of positive polarity, labelled
// with its event and segment; point counts and spectra are read on demand.

#include <string>

#include "ds/datasource_intf.h"
#include "ds/utils.h"
#include "lcms_data_source_com.h"
#include "platform/com/com_ptr.h"

namespace raxoeng {

class LcmsSolutionIntf : public DataSourceIntf {
public:
    LcmsSolutionIntf();
    ~LcmsSolutionIntf() override;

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

    // The experiment type from the scan count and the two level flags.
    static int32_t experimentType(int32_t scanCount, bool hasMs, bool hasMsMs);

private:
    void openFile(const std::wstring& path, int32_t sample, bool browseOnly);
    ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    void readScans(lcmssolution::LcmsDataSource* source, ScanTable& table, const ProgressPtr& progress);
    void readHeader(lcmssolution::LcmsDataSource* source, HeaderInfo& header);
    void readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum& spectrum);
    com::ComPtr<lcmssolution::LcmsDataSource> dataSource();
    void checkOpen() const;
    void checkFullyOpen() const;

    GlobalInterfacePtr m_registration;
    bool m_opened = false;
    std::wstring m_path;
    bool m_browseOnly = false;
    bool m_hasMs = false;
    bool m_hasMsMs = false;
    bool m_centroided = false;
    int32_t m_scanCount = 0;
    RawSpecInfoCache m_pointCounts;
};

}  // namespace raxoeng
