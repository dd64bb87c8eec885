#pragma once
// The scripted test plug-in's interface object: serves what its fixture file says
// (scripted_fixture.h), with the open checks every plug-in makes.

#include "ds/datasource_intf.h"
#include "ds/datasource_intf_factory.h"
#include "scripted_fixture.h"

namespace scripted {

class ScriptedIntf : public raxoeng::DataSourceIntf {
public:
    void openForBrowse(const std::wstring& path, int32_t sample, const raxoeng::EventSocketPtr& events) override;
    raxoeng::ScanTable open(const std::wstring& path, int32_t sample, const raxoeng::OpenParams& params,
                            const raxoeng::EventSocketPtr& events, const raxoeng::ProgressPtr& progress) override;
    int32_t getSampleCount() override;
    raxoeng::HeaderInfo getHeaderInfo() override;
    bool isDataAcquisitionComplete() override;
    bool isCentroided() override;
    int32_t getExperimentType() override;
    int32_t getTICStyle() override;
    void getRawSpecInfo(uint32_t scanId, raxoeng::RawSpecInfo& info) override;
    raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t scanId, const raxoeng::EventSocketPtr& events) override;

private:
    void load(const std::wstring& path, int32_t sample, bool browse);
    void failIfScripted(const std::string& operation) const;
    void checkOpen(bool fully) const;
    const Spectrum& spectrumOf(uint32_t scanId) const;

    bool m_open = false;
    bool m_browseOnly = false;
    Source m_source;
};

class ScriptedFactory : public raxoeng::DataSourceIntfFactory {
public:
    raxoeng::DataSourceIntf* createIntf() const override;
};

// The shared static factory of a scripted plug-in file.
raxoeng::DataSourceIntfFactory* scriptedFactory();

}  // namespace scripted
