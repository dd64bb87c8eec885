#pragma once
// The interface object of the AB Analyst plug-in (format 1): opens one sample of a WIFF
// file, answers the engine's questions about it, returns its scan table and reads single
// spectra on demand. It refuses every filtering open parameter.

#include <memory>
#include <string>

#include "ds/datasource_intf.h"
#include "ds/raw_spec_info_cache.h"
#include "wiff_file.h"
#include "wiff_sample.h"

namespace raxoeng {

class AnalystIntf : public DataSourceIntf {
public:
    AnalystIntf();
    ~AnalystIntf() override;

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

private:
    void openCommon(const std::wstring& path, int32_t sample, bool browse, const EventSocketPtr& events);
    static void openFile(const std::wstring& path, int32_t sample, bool browse, const EventSocketPtr& events,
                         WiffFile& file, std::unique_ptr<WiffSample>& opened);
    void checkOpen() const;
    void checkFullyOpen() const;

    std::wstring m_path;  // empty while not open
    std::unique_ptr<WiffFile> m_file;
    std::unique_ptr<WiffSample> m_sample;
    bool m_browse = false;
    int32_t m_sampleNumber = 0;
    RawSpecInfoCache m_rawSpecInfo;
    bool m_centroided = false;
};

}  // namespace raxoeng
