#pragma once
// The interface object of the Voyager plug-in (format 3, "AB Data Explorer"): one sample
// with one scan and one spectrum. A ".t2d" file is read by the plug-in's own T2D reader;
// any other file is opened as a document of the Data Explorer automation server, after the
// acquisition settings written as text into the file ("InstrumentMode=", "PSDParentIonMass=")
// have been read from its bytes.

#include <memory>
#include <string>

#include "data_explorer_source.h"
#include "ds/datasource_intf.h"
#include "t2d_file.h"

namespace raxoeng {

class VoyagerIntf : public DataSourceIntf {
public:
    enum Mode { kModeNone = 0, kModeDataExplorer = 1, kModeT2d = 2 };

    VoyagerIntf();
    ~VoyagerIntf() override;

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

    // Mode 2 when the text after the last "." is "t2d" in any case, else mode 1.
    static Mode selectMode(const std::wstring& path);
    // Reads the scan type, PSD flag and precursor m/z from the settings written into the file.
    void scanSettingsText(const std::wstring& path, const EventSocketPtr& events);

private:
    void checkParams(const OpenParams& params) const;
    void openFile(const std::wstring& path, int32_t sample, const EventSocketPtr& events);
    void openDataExplorer(const std::wstring& path, const EventSocketPtr& events);
    void scanSettingsBytes(const char* data, std::size_t size, const EventSocketPtr& events);
    void applySetting(const std::string& key, const std::string& value, bool& modeSeen, bool& massSeen,
                      const EventSocketPtr& events);
    void applyPrecursorParams();
    ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
    void fillFromDataExplorer();
    void fillFromT2d();
    void checkOpen() const;
    void checkFullyOpen() const;

    DataExplorerSource m_dataExplorer;
    OpenParams m_params;
    std::wstring m_path;
    bool m_browseOnly = false;
    bool m_open = false;
    ScanHeader m_scan;
    DsSpectrumPtr m_spectrum;
    bool m_psd = false;
    T2dFile m_t2d;
    Mode m_mode = kModeNone;
};

}  // namespace raxoeng
