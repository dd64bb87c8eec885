#pragma once

// A data-source interface that answers only what a scan pool asks while it is built, so tests
// can make scan pools (and scan collections and chromatograms over them) in process: the given
// TIC style, one sample, complete and centroided data, empty spectra.

#include <string>
#include <vector>

#include "ds/datasource_intf.h"

class PoolOnlyIntf : public raxoeng::DataSourceIntf {
public:
    explicit PoolOnlyIntf(int32_t ticStyle) : m_ticStyle(ticStyle) {}
    void openForBrowse(const std::wstring&, int32_t, const raxoeng::EventSocketPtr&) override {}
    raxoeng::ScanTable open(const std::wstring&, int32_t, const raxoeng::OpenParams&, const raxoeng::EventSocketPtr&,
                            const raxoeng::ProgressPtr&) override {
        return raxoeng::ScanTable(new std::vector<raxoeng::ScanHeader>());
    }
    int32_t getSampleCount() override { return 1; }
    raxoeng::HeaderInfo getHeaderInfo() override { return {}; }
    bool isDataAcquisitionComplete() override { return true; }
    bool isCentroided() override { return true; }
    int32_t getExperimentType() override { return 0; }
    int32_t getTICStyle() override { return m_ticStyle; }
    void getRawSpecInfo(uint32_t, raxoeng::RawSpecInfo&) override {}
    raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t, const raxoeng::EventSocketPtr&) override {
        return raxoeng::DsSpectrumPtr(new raxoeng::DsSpectrum());
    }

private:
    int32_t m_ticStyle;
};
