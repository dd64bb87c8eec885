#pragma once
// The interface object of the mzXML plug-in (format 10): one mzXML file of schema version
// 2.0 or 2.1, one sample, one scan per scan element of the file. It maps the reader's
// failures to the engine's errors, builds the scan table with MS levels, polarity,
// precursors and precursor scans, answers the header from the instrument description and
// turns decoded peaks into spectra. The plug-in accepts no open parameters.

#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/raw_spec_info_cache.h"
#include "mzxml_reader.h"

namespace raxoeng {

class MzXmlIntf : public DataSourceIntf {
public:
    MzXmlIntf();
    ~MzXmlIntf() override;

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
    ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    void readCentroided(const EventSocketPtr& events);
    void checkOpen() const;
    void checkFullyOpen() const;
    static void addExtendedItem(HeaderInfo& info, const wchar_t* name, const std::string& value);
    // The peaks of a scan as pairs of m/z and intensity (the reader's, valid until its next
    // read); the engine's errors for a scan out of range or peaks that cannot be read.
    std::size_t readPeakValues(uint32_t scanId, const EventSocketPtr& events, const float*& values);

    std::wstring m_path;  // non-empty once open
    MzXmlReader m_reader;
    RawSpecInfoCache m_rawSpecInfo;
    bool m_hasMs1 = false;
    bool m_hasMs2 = false;
    bool m_centroided = false;
    bool m_browseOnly = false;
};

}  // namespace raxoeng
