#pragma once
// The probing variant of the scripted test plug-in: serves exactly what the scripted
// plug-in serves and, beside the fixture, keeps a journal of every call it receives
// (fixture path + ".calls"), one line per call: the slot's name and "locked" or
// "unlocked" (whether the calling thread held the interface object's lock), and a last
// line "deleted" when the engine deletes the object. Engine tests read the journal to see
// which slots an operation used, that each was serialised, and that the object was freed.

#include <string>

#include "scripted_intf.h"

namespace scripted {

class ProbeIntf : public ScriptedIntf {
public:
    ~ProbeIntf() override;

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
    void record(const char* slot);
    bool callerHoldsLock();

    std::string m_journal;  // empty until the path is known
};

class ProbeFactory : public raxoeng::DataSourceIntfFactory {
public:
    raxoeng::DataSourceIntf* createIntf() const override;
};

}  // namespace scripted
