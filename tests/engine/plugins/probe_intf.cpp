/*
 * Wraps the scripted plug-in object so that each slot first appends a line to a journal and then
 * forwards to ScriptedIntf, whose answer or exception reaches the caller unchanged. The two open
 * calls choose the journal from the data path; until one of them has run, the other slots and the
 * destructor write nothing. The journal is opened in append mode for each line, so successive
 * objects on one fixture add to the same file.
 */
#include "probe_intf.h"

#include <fstream>
#include <new>

#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/exception.h"

namespace scripted {

ProbeIntf::~ProbeIntf() {
    if (!m_journal.empty()) std::ofstream(m_journal, std::ios::app) << "deleted\n";
}

// The lock is recursive; only its owner can release it. Releasing and retaking it tells
// whether the caller holds it without blocking anyone.
bool ProbeIntf::callerHoldsLock() {
    try {
        lock.unlock();
    } catch (const PAL::Exception&) {
        return false;
    }
    // Restores the count that unlock took away; the caller still releases the lock itself later.
    lock.lock();
    return true;
}

void ProbeIntf::record(const char* slot) {
    if (m_journal.empty()) return;
    std::ofstream(m_journal, std::ios::app) << slot << (callerHoldsLock() ? " locked" : " unlocked") << "\n";
}

void ProbeIntf::openForBrowse(const std::wstring& path, int32_t sample, const raxoeng::EventSocketPtr& events) {
    m_journal = PAL::fileNameToBytes(path) + ".calls";
    record("openForBrowse");
    ScriptedIntf::openForBrowse(path, sample, events);
}

raxoeng::ScanTable ProbeIntf::open(const std::wstring& path, int32_t sample, const raxoeng::OpenParams& params,
                                   const raxoeng::EventSocketPtr& events, const raxoeng::ProgressPtr& progress) {
    // Must come before record, which drops the call while the journal name is empty; the line is
    // thus kept even when the open then throws.
    m_journal = PAL::fileNameToBytes(path) + ".calls";
    record(progress ? "open progress" : "open");
    return ScriptedIntf::open(path, sample, params, events, progress);
}

int32_t ProbeIntf::getSampleCount() {
    record("getSampleCount");
    return ScriptedIntf::getSampleCount();
}

raxoeng::HeaderInfo ProbeIntf::getHeaderInfo() {
    record("getHeaderInfo");
    return ScriptedIntf::getHeaderInfo();
}

bool ProbeIntf::isDataAcquisitionComplete() {
    record("isDataAcquisitionComplete");
    return ScriptedIntf::isDataAcquisitionComplete();
}

bool ProbeIntf::isCentroided() {
    record("isCentroided");
    return ScriptedIntf::isCentroided();
}

int32_t ProbeIntf::getExperimentType() {
    record("getExperimentType");
    return ScriptedIntf::getExperimentType();
}

int32_t ProbeIntf::getTICStyle() {
    record("getTICStyle");
    return ScriptedIntf::getTICStyle();
}

void ProbeIntf::getRawSpecInfo(uint32_t scanId, raxoeng::RawSpecInfo& info) {
    record("getRawSpecInfo");
    ScriptedIntf::getRawSpecInfo(scanId, info);
}

raxoeng::DsSpectrumPtr ProbeIntf::getRawSpectrum(uint32_t scanId, const raxoeng::EventSocketPtr& events) {
    record("getRawSpectrum");
    return ScriptedIntf::getRawSpectrum(scanId, events);
}

raxoeng::DataSourceIntf* ProbeFactory::createIntf() const { return new (std::nothrow) ProbeIntf(); }

}  // namespace scripted
