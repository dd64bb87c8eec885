#pragma once
// The interface object of the Xcalibur plug-in (format 4, "Thermo Xcalibur"): one sample of
// a Thermo raw file read through the maker's raw-file component. Every scan becomes one
// scan header (its type read from the scan's filter text, its time and intensity from the
// run's chromatogram, its precursor from the component's precursor records); spectra are
// read on demand. Scan id = scan number - (first scan number - 1).

#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/utils.h"
#include "platform/com/com_ptr.h"
#include "xrawfile_com.h"

namespace raxoeng {

class XcaliburIntf : public DataSourceIntf {
public:
    XcaliburIntf();
    ~XcaliburIntf() override;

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

    // Sets the scan type and precursor of `scan` from its filter text and raises the
    // seen-flags and the FTMS ids; unusable filters give warnings.
    void parseScanFilter(const std::wstring& filter, ScanHeader& scan, const EventSocketPtr& events);
    // The experiment type from the scan count and the seen-flags.
    static int32_t experimentType(uint32_t scanCount, bool ms1Full, bool ms1Zoom, bool msn);

private:
    void openFile(const std::wstring& path, int32_t sample, bool browseOnly, const EventSocketPtr& events);
    ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    void readScans(xrawfile::IRawFile2* raw, ScanTable& table, const EventSocketPtr& events,
                   const ProgressPtr& progress);
    void readPrecursor(xrawfile::IRawFile2* raw, LONG scanNumber, ScanHeader& scan, const ScanTable& table);
    void readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum* spectrum);
    com::ComPtr<xrawfile::IRawFile2> rawFile();
    void checkOpen() const;
    void checkFullyOpen() const;

    GlobalInterfacePtr m_rawFile;
    bool m_open = false;
    std::wstring m_path;
    bool m_browseOnly = false;
    int32_t m_scanNumberOffset = 0;
    bool m_ms1FullSeen = false;
    bool m_ms1ZoomSeen = false;
    bool m_msnSeen = false;
    bool m_centroided = false;
    uint32_t m_scanCount = 0;
    RawSpecInfoCache m_rawSpecInfo;
    std::vector<uint32_t> m_ftmsScanIds;
};

}  // namespace raxoeng
