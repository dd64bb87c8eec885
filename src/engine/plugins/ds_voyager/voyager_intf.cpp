/*
 * Presents one file as one sample with a single scan, read either by the built-in T2D reader or
 * through Data Explorer, as the file extension decides. A full open picks the mode, checks the
 * parameters, opens the file and builds the scan table; a browse open stops once the file is open,
 * which is enough for the header and sample queries. The scan record m_scan is filled in stages,
 * from settings text in the file, the caller's parameters and the opened document, so the order of
 * those stages decides which source wins. The spectrum is read on first demand and then kept.
 */
#include "voyager_intf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "ds/utils.h"
#include "pal/regular_file.h"
#include "pal/utf8_lenient.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/str_code_cvt_error.h"
#include "pal/progress.h"
#include "pal/windows_error.h"
#include "platform/win/system_messages.h"

namespace raxoeng {
namespace {

const char* const kSource = "voyager_intf";
constexpr uint32_t kSharingViolation = 32;
const char kModeKey[] = "InstrumentMode=";
const char kMassKey[] = "PSDParentIonMass=";
// The terminating zero is left out, so memcmp compares just the 15 and 17 characters of the keys.
constexpr std::size_t kModeKeyLength = sizeof kModeKey - 1;
constexpr std::size_t kMassKeyLength = sizeof kMassKey - 1;
constexpr std::size_t kMaxValueLength = 39;

// Callers rely on this not returning: code after a failed check, such as the use of a null
// spectrum, would otherwise run.
[[noreturn]] void appError(uint32_t hresult, const PAL::Message& message, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), message, line, kSource);
}

// Takes the failure from errno, so no call that may change errno can come between the failing call
// and this one.
[[noreturn]] void systemError(int32_t line) {
    throw PAL::WindowsError(win::errorFromErrno(errno), line, kSource);
}

// The whole file mapped read-only; unmapped and closed when it goes out of scope.
class MappedFile {
public:
    explicit MappedFile(const std::wstring& path) {
        struct stat info;
        m_fd = PAL::openRegularFile(PAL::fileNameToBytes(path), O_RDONLY, 0, &info);
        if (m_fd < 0) systemError(__LINE__);
        m_size = static_cast<std::size_t>(info.st_size);
        // mmap refuses a length of zero, so an empty file keeps a null data pointer, which
        // scanSettingsBytes() accepts as holding no settings.
        if (m_size == 0) return;
        void* view = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (view == MAP_FAILED) closeAndFail(errno, __LINE__);
        m_data = static_cast<const char*>(view);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (m_data != nullptr) ::munmap(const_cast<char*>(m_data), m_size);
        if (m_fd >= 0) ::close(m_fd);
    }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    // A constructor that throws runs no destructor: the descriptor is closed here first.
    [[noreturn]] void closeAndFail(int error, int32_t line) {
        ::close(m_fd);
        m_fd = -1;
        // close() may have overwritten errno, so the mapping error saved by the caller is put back
        // before systemError() reads it.
        errno = error;
        systemError(line);
    }

    int m_fd = -1;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};

// The number at the start of a text as the C library's text-to-double conversion reads it
// (leading blanks skipped, the longest number taken, 0 when there is none), but always with
// "." as the decimal point whatever the locale.
double leadingNumber(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos) return 0.0;
    // from_chars does not accept a leading plus, so "+12.5" is read from the "1". Text after the
    // number is ignored, and a number outside the range of a double gives 0.0.
    if (text[start] == '+') ++start;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

std::wstring asciiWide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The text after the last "/" or "\" of a path.
std::wstring lastSegment(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

const wchar_t* instrumentModeName(uint16_t mode) {
    switch (mode) {
    case t2d::kLinear: return L"Linear";
    case t2d::kReflector: return L"Reflector";
    case t2d::kMsMs: return L"MS/MS";
    case t2d::kPsd: return L"PSD";
    default: return L"";
    }
}

}  // namespace

VoyagerIntf::VoyagerIntf() { m_scan.id = 1; }

// m_open is set as the last part of opening, so the document is closed here only after an open
// that succeeded. Closing the T2D reader is done in both modes.
VoyagerIntf::~VoyagerIntf() {
    if (m_open && m_mode == kModeDataExplorer) m_dataExplorer.closeDocument();
    m_t2d.close();
}

// Compares the text after the last dot without regard to ASCII case: "run.T2D" selects the T2D
// reader, while "run.dat" or a path without a dot goes to Data Explorer. A dot in a folder name is
// harmless, since "a.b/run" yields "b/run", which is no match.
VoyagerIntf::Mode VoyagerIntf::selectMode(const std::wstring& path) {
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return kModeDataExplorer;
    std::wstring extension = path.substr(dot + 1);
    for (auto& c : extension)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return extension == L"t2d" ? kModeT2d : kModeDataExplorer;
}

// The mode, parameters and browse state change only when the object is not open yet, so a
// refused second open leaves an open object as it was.
void VoyagerIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    if (sample != 1) appError(0x80040804, PAL::Message(0xC8020004), 542);
    if (m_open) appError(0x80040800, PAL::Message(0xC8020000), 547);
    // Both members have to be set before openFile(): it branches on the mode, and the Data
    // Explorer path skips the scan type and precursor parameters for a browse open.
    m_browseOnly = true;
    m_mode = selectMode(path);
    openFile(path, sample, events);
}

ScanTable VoyagerIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                            const EventSocketPtr& events, const ProgressPtr& progress) {
    if (sample != 1) appError(0x80040804, PAL::Message(0xC8020004), 542);
    if (m_open) appError(0x80040800, PAL::Message(0xC8020000), 547);
    // The mode comes first because checkParams() depends on it; the parameters are stored only
    // once they have passed.
    m_mode = selectMode(path);
    checkParams(params);
    m_params = params;
    m_browseOnly = false;
    openFile(path, sample, events);
    return buildScanTable(events, progress);
}

void VoyagerIntf::checkParams(const OpenParams& params) const {
    // A T2D file takes its scan type from its own header, so a parameter flag of any kind is
    // refused. The checks below therefore matter for Data Explorer files.
    if (m_mode == kModeT2d && params.flags != 0) appError(0x8004081B, PAL::Message(0xC802001B), 114);
    const bool typeSet = (params.flags & OpenParams::kScanTypeSet) != 0;
    // The scan type is looked at only when its flag is set. A level above 1 also needs a precursor
    // m/z from the caller, even if the file might supply one.
    if (typeSet && params.scanType.scanClass != raxoScanClassMS) appError(0x8004080B, PAL::Message(0xC802000B), 122);
    if (typeSet && params.scanType.msLevel > 1 && (params.flags & OpenParams::kPrecursorMzSet) == 0)
        appError(0x8004080C, PAL::Message(0xC802000C), 129);
    if ((params.flags & OpenParams::kCentroidedSet) != 0 && params.centroided)
        appError(0x80040822, PAL::Message(0xC8020022), 139);
}

void VoyagerIntf::openFile(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    if (sample != 1) appError(0x80040804, PAL::Message(0xC8020004), 542);
    if (m_open) appError(0x80040800, PAL::Message(0xC8020000), 547);
    if (m_mode == kModeDataExplorer) {
        openDataExplorer(path, events);
    } else if (!m_t2d.open(path, events)) {
        appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(m_t2d.errorText()), 666);
    }
    // Reached only when nothing above has thrown, so a failed open leaves the object closed and
    // the destructor closes no document.
    m_open = true;
    m_path = path;
}

void VoyagerIntf::openDataExplorer(const std::wstring& path, const EventSocketPtr& events) {
    try {
        // The settings are read before the server is started, so a file that cannot be read fails
        // without creating it.
        scanSettingsText(path, events);
    } catch (const PAL::WindowsError& error) {
        // A file held by another program gets an extra warning in the log; the error thrown is the
        // same as for other system errors.
        if (error.code() == kSharingViolation) sendLogEvent(events, PAL::LogEvent::kWarning, PAL::Message(0x8C022EE0));
        appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(error.text()), 588);
    }
    // Without spectrum type support the server cannot tell the scan type, so it has to be known by
    // now: from the settings text first, else from the caller. An unrecognised InstrumentMode
    // value counts as unknown here.
    if (!m_browseOnly && !DataExplorerSource::spectrumTypeSupported()) {
        if (m_scan.scanType.scanClass == raxoScanClassUnknown) {
            if ((m_params.flags & OpenParams::kScanTypeSet) == 0) appError(0x8004080A, PAL::Message(0xC802000A), 601);
            m_scan.scanType = m_params.scanType;
        }
        // When the type is supported, this step waits for fillFromDataExplorer(), because the
        // level it depends on is not final until the document has been asked.
        applyPrecursorParams();
    }
    try {
        if (!m_dataExplorer.createApplication(events))
            appError(0x80040802,
                     PAL::Message(0xC8020003).arg(path).arg(L"File cannot be opened unless Data Explorer is installed"),
                     623);
        m_dataExplorer.openDocument(path);
    } catch (const ComFailure& failure) {
        appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(ComErrorText(failure)), 656);
    }
}

void VoyagerIntf::scanSettingsText(const std::wstring& path, const EventSocketPtr& events) {
    // The mapping lasts just for this call, so the file is unmapped and closed again before Data
    // Explorer opens it.
    const MappedFile file(path);
    sendLogEvent(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C032EE0).arg(static_cast<unsigned long long>(file.size())));
    scanSettingsBytes(file.data(), file.size(), events);
}

// Positions run while a whole "PSDParentIonMass=" fits before the end; a file shorter than
// that key holds no settings. A value never reaches past the scan limit.
void VoyagerIntf::scanSettingsBytes(const char* data, std::size_t size, const EventSocketPtr& events) {
    // The size check also keeps the subtraction below from wrapping around to a huge limit.
    if (data == nullptr || size < kMassKeyLength) return;
    // With 100 bytes the limit is 83, and a 17-byte comparison there ends exactly at byte 99. The
    // mode key is shorter, so it fits wherever the mass key does.
    const std::size_t limit = size - kMassKeyLength;
    bool modeSeen = false;
    bool massSeen = false;
    std::size_t p = 0;
    while (p <= limit) {
        std::string key;
        if (std::memcmp(data + p, kModeKey, kModeKeyLength) == 0)
            key = kModeKey;
        else if (std::memcmp(data + p, kMassKey, kMassKeyLength) == 0)
            key = kMassKey;
        if (key.empty()) {
            ++p;
            continue;
        }
        const std::size_t start = p + key.size();
        // The start may already lie beyond the limit: a mass key found at 83 of 100 bytes has its
        // value at 100. The loop then does not run and the value is empty.
        std::size_t end = start;
        while (end < limit && end - start < kMaxValueLength && data[end] != '\r' && data[end] != '\n') ++end;
        applySetting(key, std::string(data + start, end - start), modeSeen, massSeen, events);
        // Skips the byte that ended the value and guarantees progress even for an empty one. After
        // "\r\n" the scan resumes at the "\n", which matches no key.
        p = end + 1;
    }
}

// The first value of each key is stored; a repeat must agree with it or the open fails. The two
// flags belong to a single scan and tell a first value from a repeat.
void VoyagerIntf::applySetting(const std::string& key, const std::string& value, bool& modeSeen, bool& massSeen,
                               const EventSocketPtr& events) {
    PAL::Message message(0x4C032EE1);
    message.arg(asciiWide(key)).arg(asciiWide(value));
    if (key == kModeKey) {
        int32_t cls = raxoScanClassUnknown;
        int16_t level = -1;
        // Values other than the three known ones leave the class unknown and the level at -1,
        // which later steps treat as no type found.
        bool psd = false;
        if (value == "PSD") {
            cls = raxoScanClassMS;
            level = 2;
            psd = true;
        } else if (value == "Reflector" || value == "Linear") {
            cls = raxoScanClassMS;
            level = 1;
        }
        sendLogEvent(events, PAL::LogEvent::kDebug1, message);
        if (!modeSeen) {
            modeSeen = true;
            m_scan.scanType.scanClass = cls;
            m_scan.scanType.ionPolarity = raxoIonPolarityUnknown;
            m_scan.scanType.msLevel = level;
            if (psd) m_psd = true;
            return;
        }
        // The decoded class and level are compared, not the text, so "Linear" followed by
        // "Reflector" is no conflict: both mean MS level 1. "PSD" after either one is, as its
        // level is 2.
        if (m_scan.scanType.scanClass != cls || m_scan.scanType.msLevel != level ||
            m_scan.scanType.ionPolarity != raxoIonPolarityUnknown)
            throw PAL::AssertFailure(L"Conflicting InstrumentMode values", 357, kSource);
        return;
    }
    // A value without a number becomes 0.0, which applyPrecursorParams() takes as missing. Repeats
    // are compared as numbers, so "1570.7" and "1570.70" agree.
    const double mass = leadingNumber(value);
    sendLogEvent(events, PAL::LogEvent::kDebug1, message);
    if (!massSeen) {
        massSeen = true;
        m_scan.precursorMz = mass;
        return;
    }
    if (mass != m_scan.precursorMz) throw PAL::AssertFailure(L"Conflicting PSDParentIonMass values", 382, kSource);
}

// Completes the precursor of a scan of level 2 or higher. A mass already found in the file is kept
// and the caller's value just fills a 0.0, failing if none was given; the caller's charge, by
// contrast, replaces the present one whenever its flag is set.
void VoyagerIntf::applyPrecursorParams() {
    if (m_scan.scanType.msLevel < 2) return;
    if (m_scan.precursorMz == 0.0) {
        if ((m_params.flags & OpenParams::kPrecursorMzSet) == 0) appError(0x8004080C, PAL::Message(0xC802000C), 1051);
        m_scan.precursorMz = m_params.precursorMz;
    }
    if ((m_params.flags & OpenParams::kPrecursorChargeSet) != 0) m_scan.precursorCharge = m_params.precursorCharge;
}

// Finishes m_scan from the opened file and puts a copy of it in the table; the member stays in use
// for getExperimentType().
ScanTable VoyagerIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    checkFullyOpen();
    const ProgressPtr node(new PAL::Progress(progress, 1, 1));
    if (m_mode == kModeDataExplorer) {
        try {
            fillFromDataExplorer();
        } catch (const ComFailure& failure) {
            appError(0x8004081A, PAL::Message(0xC802001A).arg(ComErrorText(failure)), 785);
        }
    } else {
        fillFromT2d();
    }
    ScanTable table(new std::vector<ScanHeader>());
    table->push_back(m_scan);
    node->step(1);
    return table;
}

void VoyagerIntf::fillFromDataExplorer() {
    const int32_t polarity = m_dataExplorer.polarity();
    if (!DataExplorerSource::spectrumTypeSupported()) {
        // The type was settled in openDataExplorer(), so just the polarity, which the settings
        // text cannot give, is added.
        if (m_scan.scanType.scanClass != raxoScanClassUnknown) m_scan.scanType.ionPolarity = polarity;
        return;
    }
    const int32_t type = m_dataExplorer.spectrumType();
    // Types 1 and 2 become level 1, types 3 and 4 level 2. Any other type leaves what the settings
    // text gave.
    if (type >= 1 && type <= 4) {
        m_scan.scanType.scanClass = raxoScanClassMS;
        m_scan.scanType.msLevel = type <= 2 ? 1 : 2;
        m_scan.scanType.ionPolarity = polarity;
        if (type == 3) m_psd = true;
    }
    // A positive precursor from the document replaces the one from the settings text; the caller's
    // parameter comes last, through applyPrecursorParams().
    double precursor = 0.0;
    if (m_scan.scanType.msLevel > 1 && m_dataExplorer.precursorSetting(precursor) && precursor > 0.0)
        m_scan.precursorMz = precursor;
    applyPrecursorParams();
}

// The precursor of an MS/MS spectrum is the calibration's own constant when it has one.
void VoyagerIntf::fillFromT2d() {
    // front() is valid because T2dFile::open() succeeds only with exactly one accepted spectrum.
    const t2d::SpectrumHeader& header = m_t2d.headers().front();
    m_scan.intensity = header.intensity();
    switch (header.instrumentMode()) {
    case t2d::kLinear:
    case t2d::kReflector:
        m_scan.scanType.assign(raxoScanClassMS, 1, raxoIonPolarityPos);
        break;
    case t2d::kMsMs: {
        m_scan.scanType.assign(raxoScanClassMS, 2, raxoIonPolarityPos);
        // The temporary spectrum reads no data, since the answer comes from the header alone. It
        // returns the literal -1.0 when the calibration has no precursor, so the exact comparison
        // is sound.
        const double precursor = T2dSpectrum(header).calibratedPrecursorMz();
        m_scan.precursorMz = precursor != -1.0 ? precursor : m_params.precursorMz;
        break;
    }
    case t2d::kPsd:
        m_scan.scanType.assign(raxoScanClassMS, 2, raxoIonPolarityPos);
        break;
    default:
        break;
    }
}

int32_t VoyagerIntf::getSampleCount() {
    checkOpen();
    return 1;
}

// Works after a browse open too, as both modes have what they need once the file is open.
HeaderInfo VoyagerIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo header;
    if (m_mode == kModeDataExplorer) {
        try {
            m_dataExplorer.addHeaderItems(header);
        } catch (const ComFailure& failure) {
            appError(0x80040816, PAL::Message(0xC8020016).arg(ComErrorText(failure)), 272);
        }
        return header;
    }
    const t2d::SpectrumHeader& first = m_t2d.headers().front();
    header.emplace(0, lastSegment(m_path));
    header.emplace(6, std::to_wstring(first.instrumentNumber()));
    header.emplace(7, instrumentModeName(first.instrumentMode()));
    // A date of 0.0 counts as not recorded, and the item is left out.
    if (first.acquisitionDate() != 0.0) header.emplace(3, ComDateToText(first.acquisitionDate(), L"%Y-%m-%d %H:%M:%S"));
    return header;
}

bool VoyagerIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

// The first call reads the whole spectrum and can fail as that read does. getRawSpectrum() sets
// format code 2 in both modes, so the result is false.
bool VoyagerIntf::isCentroided() {
    checkFullyOpen();
    return getRawSpectrum(1, EventSocketPtr())->formatCode == 0;
}

// Rests on the level that buildScanTable() settled; a level below 1, such as the -1 of an
// unrecognised mode, gives the unknown type.
int32_t VoyagerIntf::getExperimentType() {
    checkFullyOpen();
    const int16_t level = m_scan.scanType.msLevel;
    if (level == 1) return raxoExperimentTypeMS;
    if (level >= 2) return raxoExperimentTypeMSMS;
    return raxoExperimentTypeUnknown;
}

int32_t VoyagerIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleStandard;
}

void VoyagerIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    const DsSpectrumPtr spectrum = getRawSpectrum(scanId, EventSocketPtr());
    info.pointCount = static_cast<int32_t>(spectrum->points->size());
    info.centroided = spectrum->formatCode == 0;
}

// The file has one scan, so once a spectrum is kept it is returned whatever the id; the id serves
// the first Data Explorer read and the error texts.
DsSpectrumPtr VoyagerIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkFullyOpen();
    if (m_spectrum) return m_spectrum;
    DsSpectrumPtr spectrum(new DsSpectrum());
    spectrum->formatCode = 2;
    if (m_mode == kModeDataExplorer) {
        try {
            m_dataExplorer.readPoints(*spectrum->points, scanId, events);
        } catch (const ComFailure& failure) {
            appError(0x8004081C, PAL::Message(0xC802001C).arg(static_cast<unsigned int>(scanId)).arg(ComErrorText(failure)),
                     485);
        }
        // The state is 1 just for a PSD spectrum that has points; m_psd comes from the settings
        // text or from spectrum type 3.
        spectrum->profileState = m_psd && !spectrum->points->empty() ? 1 : 0;
    } else {
        const std::unique_ptr<T2dSpectrum> read = m_t2d.readSpectrum(0, events);
        if (!read)
            appError(0x8004081C, PAL::Message(0xC802001C).arg(static_cast<unsigned int>(scanId)).arg(m_t2d.errorText()),
                     510);
        spectrum->points->reserve(read->pointCount());
        for (std::size_t i = 0; i < read->pointCount(); ++i) {
            DsPoint point{0.0, 0.0};
            read->point(i, point.mz, point.intensity);
            spectrum->points->push_back(point);
        }
        spectrum->profileState = 0;
    }
    // Kept only after a complete read, so a call that failed leaves nothing behind and the next
    // one reads again.
    m_spectrum = spectrum;
    return m_spectrum;
}

void VoyagerIntf::checkOpen() const {
    if (!m_open) appError(0x80040801, PAL::Message(0xC8020001), 680);
}

// For calls that need the scan table or the spectrum. A file opened for browsing is reported with
// the same error as one that is not open.
void VoyagerIntf::checkFullyOpen() const {
    checkOpen();
    if (m_browseOnly) appError(0x80040801, PAL::Message(0xC8020001), 692);
}

}  // namespace raxoeng
