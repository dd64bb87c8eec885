/*
 * Opens one file through m_reader, checks and converts its scan attributes into the engine's scan
 * table, and later hands out header texts, point counts and spectra on request. Both ways in go
 * through openFile, which sets the m_path and m_browseOnly that checkOpen and checkFullyOpen test
 * at the start of the public queries. Only a full open runs buildScanTable, which sets the
 * m_hasMs1, m_hasMs2 and m_centroided flags that later answers rest on. Peak values stay in the
 * reader's memory, so they are counted or copied before releaseIfLarge.
 */
#include "mzxml_intf.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ds/utils.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/exception.h"
#include "pal/progress.h"
#include "pal/regular_file.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {
namespace {

const char* const kSource = "mzxml_intf";
// The stop request is read after every 2^20 points copied.
const std::size_t kPollMask = (std::size_t(1) << 20) - 1;

// The numbers passed as `line` are literals, so moving code does not change what an error reports.
[[noreturn]] void appError(uint32_t hresult, const PAL::Message& message, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), message, line, kSource);
}

// The file's narrow texts as wide text; bytes that are not UTF-8 become U+FFFD.
std::wstring wide(const std::string& text) { return PAL::utf8ToWideLenient(text); }

// A null result means that the status has no text of its own; openFile then uses the message
// without a reason.
const wchar_t* statusText(int status) {
    switch (status) {
        case MzXmlReader::kStatusNoSchema: return L"Document does not conform to version 2.0 of mzXML schema";
        case MzXmlReader::kStatusNoIndex: return L"File corrupt. Unable to read/create index";
        case MzXmlReader::kStatusNoScanCount: return L"File corrupt. Can't determine scan count";
        default: return nullptr;
    }
}

// Scans of MS levels outside these are not read: the scan table holds levels 1 to 16.
const int kLowestMsLevel = 1;
const int kHighestMsLevel = 16;

std::wstring msLevelText(uint32_t scan, int level) {
    return L"scan " + std::to_wstring(scan) + L" has MS level " + std::to_wstring(level) + L", outside " +
           std::to_wstring(kLowestMsLevel) + L" to " + std::to_wstring(kHighestMsLevel);
}

}  // namespace

MzXmlIntf::MzXmlIntf() = default;

MzXmlIntf::~MzXmlIntf() = default;

// No scan table is built here, so the flags for MS levels and centroiding stay unset and
// checkFullyOpen refuses the calls that need them.
void MzXmlIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    openFile(path, sample, true, events, ProgressPtr());
}

ScanTable MzXmlIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                          const EventSocketPtr& events, const ProgressPtr& progress) {
    if (params.flags != 0) appError(0x8004081B, PAL::Message(0xC802001B), 56);
    openFile(path, sample, false, events, progress);
    return buildScanTable(events, progress);
}

// The browse-only state changes only with a successful open, so that a refused second open
// leaves an open object as it was.
void MzXmlIntf::openFile(const std::wstring& path, int32_t sample, bool browseOnly, const EventSocketPtr& events,
                         const ProgressPtr& progress) {
    if (sample != 1) appError(0x80040804, PAL::Message(0xC8020004), 285);
    if (!m_path.empty()) appError(0x80040800, PAL::Message(0xC8020000), 290);
    if (!m_reader.open(path, browseOnly, events, progress)) {
        // A failure to open the file at all is reported before the reader's status, which speaks
        // only of the content.
        if (m_reader.openError() != 0)
            appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(PAL::openFailureText(m_reader.openError())), 306);
        const wchar_t* text = statusText(m_reader.status());
        if (text == nullptr) appError(0x80040802, PAL::Message(0xC8020002).arg(path), 307);
        appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(text), 313);
    }
    m_browseOnly = browseOnly;
    // A non-empty path is what marks the object as open, so it is set only after the reader has
    // succeeded.
    m_path = path;
}

void MzXmlIntf::readCentroided(const EventSocketPtr& events) {
    MzXmlDataProcessing processing;
    // Without a data processing element m_centroided keeps its initial false, and the file counts
    // as profile data.
    if (!m_reader.readDataProcessing(processing, events)) return;
    m_centroided = processing.centroided;
    if (!m_centroided && processing.softwareName.find("mzStar") != std::string::npos)
        appError(0x80040847, PAL::Message(0xC8020047), 369);
}

ScanTable MzXmlIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    checkFullyOpen();
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
    const uint32_t scanCount = m_reader.scanCount();
    ScanTable table(new std::vector<ScanHeader>());
    table->reserve(scanCount);  // the reader's offsets prove that the file holds this many
    const PAL::SmartPtr<PAL::Progress> stepper(new PAL::Progress(progress, scanCount, 1));
    // Done before the loop, so that a file refused for its software fails before its scans are
    // read.
    readCentroided(events);

    // A level 2 scan ahead of the first level 1 scan keeps this value as its precursor scan. With
    // levels 1, 2, 2, 1, 2 the precursor scans of scans 2, 3 and 5 are 1, 1 and 4.
    uint32_t lastMs1 = kUnknownScanId;
    MzXmlScanInfo info;
    for (uint32_t n = 1; n <= scanCount; ++n) {
        if (!m_reader.readScanInfo(n, info)) appError(0x8004081A, PAL::Message(0xC802001A).arg(n), 410);
        if (!info.wellFormed)
            appError(0x80040802, PAL::Message(0xC8020003).arg(m_path).arg(statusText(MzXmlReader::kStatusNoSchema)), 411);
        // Tested while the level is still an int, as the cast to int16_t below could turn a huge
        // level into a valid one.
        if (info.msLevel < kLowestMsLevel || info.msLevel > kHighestMsLevel)
            appError(0x80040802, PAL::Message(0xC8020003).arg(m_path).arg(msLevelText(n, info.msLevel)), 412);
        const int16_t level = static_cast<int16_t>(info.msLevel);
        ScanHeader header;
        header.id = n;
        header.scanType.assign(raxoScanClassMS, level, info.polarity);
        if (level == 1) {
            m_hasMs1 = true;
            lastMs1 = n;
        }
        if (level == 2) m_hasMs2 = true;
        header.label.kind = -1;
        header.retentionTime = info.retentionTime;
        header.intensity = info.totalIonCurrent;
        // Scans of level 3 and above get no precursor data; their fields stay as ScanHeader sets
        // them.
        if (level == 2) {
            header.precursorMz = info.precursorMz;
            header.precursorId = lastMs1;
            // The magnitude in 64 bits: the file's charge may be the smallest int.
            const int64_t charge = std::llabs(info.precursorCharge);
            // mzXML stores the charge's magnitude; a negative-ion scan's charge is negative.
            const int64_t signedCharge = info.polarity == 1 ? -charge : info.precursorCharge;
            // With polarity 1 a charge of 2 or -2 in the file is stored as -2; otherwise the
            // file's sign is kept. A magnitude outside the limits leaves the header's charge
            // untouched.
            if (charge >= raxoInternalConstChargeAbsMin && charge <= raxoInternalConstChargeAbsMax)
                header.precursorCharge = static_cast<int16_t>(signedCharge);
        }
        table->push_back(header);
        stepper->step(1);
    }
    return table;
}

void MzXmlIntf::checkOpen() const {
    if (m_path.empty()) appError(0x80040801, PAL::Message(0xC8020001), 326);
}

// A browse-only object gives the same error code and message as one that is not open.
void MzXmlIntf::checkFullyOpen() const {
    checkOpen();
    if (m_browseOnly) appError(0x80040801, PAL::Message(0xC8020001), 338);
}

int32_t MzXmlIntf::getSampleCount() {
    checkOpen();
    return 1;
}

// The name goes in front of the value, as in "Detector|" and the detector's text, because the
// items share key 8. Empty values add nothing.
void MzXmlIntf::addExtendedItem(HeaderInfo& info, const wchar_t* name, const std::string& value) {
    if (value.empty()) return;
    info.emplace(8, std::wstring(name) + L"|" + wide(value));
}

// Needs only checkOpen, so it also answers after openForBrowse; the instrument is asked of the
// reader at each call.
HeaderInfo MzXmlIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo info;
    info.emplace(0, m_path);
    const std::unique_ptr<MzXmlInstrument> instrument = m_reader.readInstrument();
    info.emplace(6, wide(instrument->manufacturer + " " + instrument->model));
    info.emplace(7, wide(instrument->massAnalyzer));
    info.emplace(4, wide(instrument->operatorName));
    addExtendedItem(info, L"Ionisation", instrument->ionisation);
    addExtendedItem(info, L"Detector", instrument->detector);
    return info;
}

bool MzXmlIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool MzXmlIntf::isCentroided() {
    checkFullyOpen();
    return m_centroided;
}

// Derived from the scan count and the two level flags alone. Levels above 2 set no flag: a single
// level 3 scan gives Unknown, and several scans of levels 1 and 3 give MultipleMS.
int32_t MzXmlIntf::getExperimentType() {
    checkFullyOpen();
    const uint32_t scans = m_reader.scanCount();
    if (scans == 0) return raxoExperimentTypeUnknown;
    if (scans == 1) {
        if (m_hasMs1) return raxoExperimentTypeMS;
        return m_hasMs2 ? raxoExperimentTypeMSMS : raxoExperimentTypeUnknown;
    }
    if (m_hasMs1) return m_hasMs2 ? raxoExperimentTypeLCMSMS : raxoExperimentTypeMultipleMS;
    return m_hasMs2 ? raxoExperimentTypeMultipleMSMS : raxoExperimentTypeUnknown;
}

int32_t MzXmlIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleStandard;
}

// The count of a spectrum's points, without building them: the points getRawSpectrum would
// return are the pairs with an m/z above 1.
void MzXmlIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    checkFullyOpen();
    // getRawSpectrum fills this cache too, so a count asked for after the spectrum needs no second
    // decoding.
    if (m_rawSpecInfo.Find(scanId, info)) return;
    const float* values = nullptr;
    const std::size_t pairs = readPeakValues(scanId, EventSocketPtr(), values);
    std::size_t points = 0;
    // This test must stay the same as the one in getRawSpectrum, or the count and the spectrum
    // disagree. Pairs with m/z 0, 1 and 400.2 count as one point.
    for (std::size_t i = 0; i < pairs; ++i) points += values[2 * i] > 1.0f ? 1 : 0;
    m_reader.releaseIfLarge();
    m_rawSpecInfo.Insert(scanId, RawSpecInfo{static_cast<int32_t>(points), m_centroided});
    if (!m_rawSpecInfo.Find(scanId, info)) throw PAL::AssertFailure(L"Raw spec info missing", 190, kSource);
}

// Scan numbers start at 1, so 0 is refused like a number above the scan count. `events` may be
// empty, as in getRawSpecInfo, and then no debug line is sent.
std::size_t MzXmlIntf::readPeakValues(uint32_t scanId, const EventSocketPtr& events, const float*& values) {
    if (scanId < 1 || scanId > m_reader.scanCount())
        appError(0x80040808, PAL::Message(0xC8020008).arg(scanId), 211);
    std::size_t pairs = 0;
    bool complete = false;
    // The engine's stop request is read between pieces of the scan's text and of its decoding:
    // a scan of millions of points takes seconds, which Cancel does not wait for.
    const std::function<void()> poll = [this] {
        // The poll returns nothing, so throwing is how it ends the reader's work.
        if (stopRequested()) throw ReadStopped();
    };
    try {
        complete = m_reader.readPeakValues(scanId, values, pairs, events, poll);
    } catch (const ReadStopped&) {
        // Handled apart from the other errors, so that a stop reaches the caller as ReadStopped
        // and not as an unreadable scan.
        m_reader.releaseIfLarge();
        throw;
    } catch (const PAL::Exception& error) {
        appError(0x8004081C, PAL::Message(0xC802001C).arg(scanId).arg(error.text()), 231);
    }
    if (!complete) appError(0x8004081C, PAL::Message(0xC802001C).arg(scanId).arg(L"No <peaks> tag"), 223);
    if (events)
        sendLogEvent(events, PAL::LogEvent::kDebug3,
                     PAL::Message(0x4C030004).arg(static_cast<unsigned long long>(pairs)).arg(scanId));
    return pairs;
}

DsSpectrumPtr MzXmlIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkFullyOpen();
    const float* values = nullptr;
    const std::size_t pairs = readPeakValues(scanId, events, values);
    // The points in the file's order: mzXML allows the pairs in any order, and the engine puts
    // them in m/z order where they enter it.
    DsSpectrumPtr spectrum(new DsSpectrum());
    DsPointVector& points = *spectrum->points;
    // The pair count is an upper bound, as pairs with an m/z of 1 or less are dropped below.
    points.reserve(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        // First true at i = 1048575, so shorter scans are copied without asking for a stop.
        if ((i & kPollMask) == kPollMask && stopRequested()) {
            m_reader.releaseIfLarge();
            throw ReadStopped();
        }
        if (values[2 * i] > 1.0f) points.push_back(DsPoint{values[2 * i], values[2 * i + 1]});
    }
    // The points are copies by now; `values` must not be used after this call.
    m_reader.releaseIfLarge();
    if (m_centroided) {
        spectrum->formatCode = 0;
    } else {
        spectrum->formatCode = 3;
        spectrum->profileState = 1;
    }
    // The number of points kept is stored, not the number of pairs, to match what getRawSpecInfo
    // counts.
    m_rawSpecInfo.Insert(scanId, RawSpecInfo{static_cast<int32_t>(points.size()), m_centroided});
    return spectrum;
}

}  // namespace raxoeng
