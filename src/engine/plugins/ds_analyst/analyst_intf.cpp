/*
 * Opens one sample of a WIFF file through WiffFile and WiffSample and turns their results into the
 * engine's types and errors. Both open calls run through openCommon, which stores the file and the
 * sample; a full open then has AnalystScanTableBuilder make the scan table. After a browse open
 * the sample count, header and completeness queries work, while the other queries need the full
 * open. Reading a spectrum also stores its info in a cache, from which getRawSpecInfo answers.
 */
#include "analyst_intf.h"

#include <locale>
#include <sstream>

#include "analyst_error_text.h"
#include "analyst_scan_table_builder.h"
#include "ds/utils.h"
#include "instrument_model_name.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "wiff_codes.h"
#include "wiff_error.h"

namespace raxoeng {
namespace {

const char* const kSource = "analyst_intf";
const wchar_t* const kDateFormat = L"%Y-%m-%d %H:%M:%S";

// Takes the code unsigned because a literal such as 0x80040800 does not fit int32_t; the cast
// yields the negative HRESULT that AppError receives.
[[noreturn]] void appError(uint32_t hresult, const PAL::Message& message, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), message, line, kSource);
}

// A float in the standard stream's default form: general, six significant digits.
std::wstring floatText(float value) {
    std::wostringstream out;
    // A new stream starts with the global locale, which may write 1.5 as 1,5; the classic locale
    // keeps the decimal point on every machine.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::wstring item(const wchar_t* name, const std::wstring& value) { return std::wstring(name) + L"|" + value; }

}  // namespace

AnalystIntf::AnalystIntf() = default;

AnalystIntf::~AnalystIntf() = default;

void AnalystIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    openCommon(path, sample, true, events);
}

ScanTable AnalystIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                            const EventSocketPtr& events, const ProgressPtr& progress) {
    // Tested before openCommon, so refused parameters leave the object as it was and no file is
    // touched.
    if (params.flags != 0) appError(0x8004081B, PAL::Message(0xC802001B), 65);
    openCommon(path, sample, false, events);
    return AnalystScanTableBuilder(*m_sample, events).build(progress);
}

// The file and sample are kept only when the open succeeds, so that a refused open leaves
// the object as it was.
void AnalystIntf::openCommon(const std::wstring& path, int32_t sample, bool browse, const EventSocketPtr& events) {
    // A non-empty path marks the object as open. A second open is refused whether the first one
    // was for browsing or full.
    if (!m_path.empty()) appError(0x80040800, PAL::Message(0xC8020000), 348);
    std::unique_ptr<WiffFile> file(new WiffFile());
    // Declared after the file, so that a failed open destroys the sample before the file it came
    // from.
    std::unique_ptr<WiffSample> opened;
    try {
        openFile(path, sample, browse, events, *file, opened);
    } catch (const WiffError& error) {
        appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(analystErrorText(error.code(), error.subject())), 376);
    }
    m_file = std::move(file);
    m_sample = std::move(opened);
    m_browse = browse;
    m_sampleNumber = sample;
    // Assigned last because the path is the open mark: if copying it throws, checkOpen still
    // treats the object as not open.
    m_path = path;
}

void AnalystIntf::openFile(const std::wstring& path, int32_t sample, bool browse, const EventSocketPtr& events,
                           WiffFile& file, std::unique_ptr<WiffSample>& opened) {
    const int32_t fileResult = file.open(path, events);
    // The error carries the WIFF file's name, derived from the given path, so that the message can
    // say which file to open instead.
    if (fileResult == wiff::kScanFileGiven) throw WiffError(fileResult, WiffFile::wiffOfScanFile(path));
    if (fileResult != wiff::kOk) throw WiffError(fileResult);
    // Sample 0 would open no sample at all: it is refused like a number above the count.
    if (sample < 1 || sample > file.sampleCount()) appError(0x80040804, PAL::Message(0xC8020004), 363);
    const int32_t sampleResult = file.createSample(sample, browse, events, opened);
    if (sampleResult != wiff::kOk) throw WiffError(sampleResult);
}

void AnalystIntf::checkOpen() const {
    if (m_path.empty()) appError(0x80040801, PAL::Message(0xC8020001), 387);
}

// After a browse open this throws the same code and message as checkOpen does for an object that
// was never opened.
void AnalystIntf::checkFullyOpen() const {
    checkOpen();
    if (m_browse) appError(0x80040801, PAL::Message(0xC8020001), 399);
}

int32_t AnalystIntf::getSampleCount() {
    checkOpen();
    return m_file->sampleCount();
}

HeaderInfo AnalystIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo info;
    const WiffSampleDescription& d = m_sample->description();
    const WiffMethod& method = m_sample->method();
    info.emplace(0, d.sampleName);
    info.emplace(1, d.sampleId);
    info.emplace(4, m_file->fileRecord().operatorName);
    info.emplace(2, d.comment);
    info.emplace(7, d.instrumentMethod);
    if (method.configInfo().read) info.emplace(5, method.configInfo().configuration);
    // The model code of the configuration comes first; the method's device is asked only if the
    // configuration was not read or its code gave no name. Entry 6 is added even when both fail,
    // then with an empty text.
    std::wstring instrument;
    if (method.configInfo().read) instrument = instrumentModelName(method.configInfo().modelCode);
    if (instrument.empty() && method.device().found) instrument = instrumentModelName(method.device().modelCode);
    info.emplace(6, instrument);
    info.emplace(3, TimeToText(static_cast<std::time_t>(m_sample->acquisitionTime()), kDateFormat));
    // The ten entries from here on share key 8, so each value carries its own name before a bar,
    // as in "Set Number|3".
    info.emplace(8, item(L"Process Method", d.processMethod));
    info.emplace(8, item(L"Vial Position", d.vialPosition));
    info.emplace(8, item(L"Rack Code", d.rackCode));
    info.emplace(8, item(L"Rack Position", std::to_wstring(d.rackPosition)));
    info.emplace(8, item(L"Plate Code", d.plateCode));
    info.emplace(8, item(L"Plate Position", std::to_wstring(d.platePosition)));
    info.emplace(8, item(L"Set Number", std::to_wstring(d.setNumber)));
    info.emplace(8, item(L"Sample Type", std::to_wstring(d.sampleType)));
    info.emplace(8, item(L"Dilution Factor", floatText(d.dilutionFactor)));
    info.emplace(8, item(L"Weight / Volume", floatText(d.weightVolume)));
    return info;
}

bool AnalystIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool AnalystIntf::isCentroided() {
    checkFullyOpen();
    return m_centroided;
}

int32_t AnalystIntf::getExperimentType() {
    checkFullyOpen();
    return m_sample->experimentType();
}

int32_t AnalystIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleAnalyst;
}

// Answers from the cache. On a miss it reads the whole spectrum, without an event socket, just for
// the cache entry that getRawSpectrum leaves behind; an entry still absent after that is an
// internal error.
void AnalystIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    checkFullyOpen();
    if (m_rawSpecInfo.Find(scanId, info)) return;
    getRawSpectrum(scanId, EventSocketPtr());
    if (!m_rawSpecInfo.Find(scanId, info)) throw PAL::AssertFailure(L"Raw spec info missing", 279, kSource);
}

DsSpectrumPtr AnalystIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkFullyOpen();
    DsSpectrumPtr spectrum(new DsSpectrum());
    try {
        // Scan ids count from 1 and the sample's scans from 0, so id 1 reads index 0. This relies
        // on the table builder numbering scans by list position.
        const std::unique_ptr<WiffScan> scan = m_sample->getScan(scanId - 1, events, *spectrum);
        DsPointVector& points = *spectrum->points;
        points.reserve(scan->pointCount());
        for (size_t i = 0; i < scan->pointCount(); ++i) points.push_back(DsPoint{scan->mz(i), scan->intensity(i)});
        RawSpecInfo info;
        info.pointCount = static_cast<int32_t>(points.size());
        info.centroided = m_centroided;
        m_rawSpecInfo.Insert(scanId, info);
    } catch (const WiffError& error) {
        appError(0x80040802, PAL::Message(0xC802001C).arg(scanId).arg(analystErrorText(error.code())), 332);
    }
    return spectrum;
}

}  // namespace raxoeng
