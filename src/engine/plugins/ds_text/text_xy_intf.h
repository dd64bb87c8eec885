#pragma once
// The interface object of the text XY plug-in: one sample, one scan, one spectrum read
// from a text file of m/z and intensity pairs. Scan type, precursor and centroided state
// come from the open parameters, not from the file.

#include <string>

#include "ds/datasource_intf.h"

namespace raxoeng {

class TextXyIntf : public DataSourceIntf {
public:
    TextXyIntf();
    ~TextXyIntf() override;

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
    void openFile(const std::wstring& path, int32_t sample, bool browseOnly, const EventSocketPtr& events,
                  const ProgressPtr& progress);
    void readPoints(int fd, const EventSocketPtr& events, const ProgressPtr& progress);
    ScanTable buildScanTable();
    void checkOpen() const;
    void checkFullyOpen() const;

    OpenParams m_params;
    std::wstring m_path;  // non-empty once open
    bool m_browseOnly = false;
    DsSpectrum* m_spectrum = nullptr;  // the one spectrum, owned by m_spectrumOwner
    DsSpectrumPtr m_spectrumOwner;
};

}  // namespace raxoeng
