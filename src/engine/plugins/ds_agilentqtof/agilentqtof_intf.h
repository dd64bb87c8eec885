#pragma once
// The interface object of the MassHunter plug-in (format 13, "Agilent MassHunter"): the one
// sample of a MassHunter data folder read through the maker's data-access component. Every
// point of the component's total-ion chromatogram becomes one scan, whose type, polarity
// and precursor the component tells for the scan's retention time; spectra are read on
// demand by scan index (scan id - 1).

#include <string>

#include "ds/datasource_intf.h"
#include "ds/utils.h"
#include "masshunter_com.h"
#include "platform/com/com_ptr.h"

namespace raxoeng {

class MassHunterIntf : public DataSourceIntf {
public:
    MassHunterIntf();
    ~MassHunterIntf() override;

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

    // The text of one ionisation mode value of the component ("Unknown" for any other).
    static std::wstring ionisationName(int32_t mode);
    // The experiment type from the scan count and the scan-table flags.
    static int32_t experimentType(int32_t scanCount, bool survey, bool zoom, bool msms);
    // The sample name of a data folder path: its last part without a final ".d".
    static std::wstring sampleNameOf(const std::wstring& path);

private:
    void openFile(const std::wstring& path, int32_t sample, bool browseOnly);
    ScanTable buildScanTable(const EventSocketPtr& events);
    void readScans(masshunter::IDataReader* reader, ScanTable& table);
    void readScanType(masshunter::IDataReader* reader, double minutes, ScanHeader& scan);
    void readHeader(masshunter::IDataReader* reader, HeaderInfo& header);
    void readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum& spectrum);
    com::ComPtr<masshunter::IDataReader> dataReader();
    void checkOpen() const;
    void checkFullyOpen() const;

    GlobalInterfacePtr m_component;
    std::wstring m_path;
    bool m_browseOnly = true;
    int32_t m_sampleCount = 0;
    bool m_centroided = false;
    bool m_hasSurveyScans = false;
    bool m_hasZoomScans = false;
    bool m_hasMsMsScans = false;
    int32_t m_scanCount = 0;
    RawSpecInfoCache m_rawSpecInfo;
};

}  // namespace raxoeng
