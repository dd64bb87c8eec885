/*
 * Answers the plug-in calls from a fixture read once into memory. Both opens go through load,
 * which fills m_source and sets the state flags; afterwards the queries check those flags and read
 * m_source, which no longer changes because a second open of either kind is refused. A browse open
 * allows only the sample count, header items and acquisition state; the rest need a full open.
 * Errors leave as PAL::AppError with fixed codes or with those the fixture scripts.
 */
#include "scripted_intf.h"

#include <fstream>
#include <new>

#include "ds/utils.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"

namespace scripted {
namespace {

const char* const kSource = "scripted_intf";

// Callers pass their own __LINE__, as one taken here would be the same for every error.
[[noreturn]] void appError(uint32_t hresult, uint32_t messageId, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

}  // namespace

void ScriptedIntf::load(const std::wstring& path, int32_t sample, bool browse) {
    if (m_open) appError(0x80040800, 0xC8020000, __LINE__);
    Source source;
    const std::string name = PAL::fileNameToBytes(path);
    if (!readFixture(name, source))
        throw PAL::AppError(static_cast<int32_t>(0x80040802), PAL::Message(0xC8020002).arg(path), __LINE__, kSource);
    // Samples count from 1: with three samples in the fixture, 1 to 3 pass while 0 and 4 raise
    // 0x80040804.
    if (sample < 1 || sample > source.samples) appError(0x80040804, 0xC8020004, __LINE__);
    m_source = source;
    // Looks in m_source, so it must follow the assignment; m_open is still false here, so the
    // object can be opened again after a scripted failure.
    failIfScripted(browse ? "browse" : "open");
    m_browseOnly = browse;
    m_open = true;
}

void ScriptedIntf::openForBrowse(const std::wstring& path, int32_t sample, const raxoeng::EventSocketPtr&) {
    load(path, sample, true);
}

raxoeng::ScanTable ScriptedIntf::open(const std::wstring& path, int32_t sample, const raxoeng::OpenParams& params,
                                      const raxoeng::EventSocketPtr&, const raxoeng::ProgressPtr&) {
    // Written before load, so the received parameters are on disk even when the fixture then
    // refuses the open.
    std::ofstream(PAL::fileNameToBytes(path) + ".params", std::ios::trunc) << paramsText(params) << "\n";
    load(path, sample, false);
    return raxoeng::ScanTable(new std::vector<raxoeng::ScanHeader>(m_source.scans));
}

void ScriptedIntf::failIfScripted(const std::string& operation) const {
    const auto found = m_source.failures.find(operation);
    if (found != m_source.failures.end()) appError(found->second.hresult, found->second.messageId, __LINE__);
}

void ScriptedIntf::checkOpen(bool fully) const {
    if (!m_open || (fully && m_browseOnly)) appError(0x80040801, 0xC8020001, __LINE__);
}

int32_t ScriptedIntf::getSampleCount() {
    checkOpen(false);
    return m_source.samples;
}

raxoeng::HeaderInfo ScriptedIntf::getHeaderInfo() {
    checkOpen(false);
    raxoeng::HeaderInfo info;
    for (const auto& item : m_source.header) info.emplace(item.first, PAL::fromUtf8(item.second));
    return info;
}

bool ScriptedIntf::isDataAcquisitionComplete() {
    checkOpen(false);
    return m_source.acquisitionComplete;
}

bool ScriptedIntf::isCentroided() {
    checkOpen(true);
    return m_source.centroided;
}

int32_t ScriptedIntf::getExperimentType() {
    checkOpen(true);
    return m_source.experimentType;
}

int32_t ScriptedIntf::getTICStyle() {
    checkOpen(true);
    return m_source.ticStyle;
}

// Spectra are kept apart from the scan list: a scan with no points line is still listed by open
// but raises 0x80040807 here.
const Spectrum& ScriptedIntf::spectrumOf(uint32_t scanId) const {
    const auto found = m_source.spectra.find(scanId);
    if (found == m_source.spectra.end()) appError(0x80040807, 0xC8020007, __LINE__);
    return found->second;
}

void ScriptedIntf::getRawSpecInfo(uint32_t scanId, raxoeng::RawSpecInfo& info) {
    checkOpen(true);
    const Spectrum& spectrum = spectrumOf(scanId);
    info.pointCount = static_cast<int32_t>(spectrum.points.size());
    // Comes from this spectrum's format code, not from the file-wide flag that isCentroided
    // returns.
    info.centroided = spectrum.formatCode == 0;
}

raxoeng::DsSpectrumPtr ScriptedIntf::getRawSpectrum(uint32_t scanId, const raxoeng::EventSocketPtr&) {
    checkOpen(true);
    // Checked before the lookup, so a scripted failure hits every scan ID; getRawSpecInfo is not
    // affected by it.
    failIfScripted("spectrum");
    const Spectrum& spectrum = spectrumOf(scanId);
    raxoeng::DsSpectrumPtr out(new raxoeng::DsSpectrum());
    out->formatCode = spectrum.formatCode;
    out->profileState = spectrum.profileState;
    *out->points = spectrum.points;
    return out;
}

raxoeng::DataSourceIntf* ScriptedFactory::createIntf() const { return new (std::nothrow) ScriptedIntf(); }

raxoeng::DataSourceIntfFactory* scriptedFactory() {
    static ScriptedFactory factory;
    return &factory;
}

}  // namespace scripted
