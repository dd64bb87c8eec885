/*
 * Serves one text file of points as a data source with a single sample and a single scan. Both
 * ways of opening go through openFile, which sets the path last; the getters take a non-empty path
 * as the sign of an open object. A browse open only proves that the file can be opened, while a
 * full open also reads, sorts and stores the points and then builds the scan table from the open
 * parameters. Getters that depend on the points or parameters refuse to answer after a browse
 * open.
 */
#include "text_xy_intf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ds/mz_order.h"
#include "ds/utils.h"
#include "pal/regular_file.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/progress.h"
#include "pal/utf8_lenient.h"
#include "text_xy_point_reader.h"

namespace raxoeng {
namespace {

const char* const kSource = "text_intf";
constexpr std::size_t kReservedPoints = 100000;

// `line` is a constant written at each call, so moving code does not change the number an error
// carries.
[[noreturn]] void appError(uint32_t hresult, const PAL::Message& message, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), message, line, kSource);
}

// Closes a file descriptor when it goes out of scope.
class FileCloser {
public:
    // Takes over the descriptor; copying is deleted because two closers would close it twice.
    explicit FileCloser(int fd) : m_fd(fd) {}
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
    ~FileCloser() { ::close(m_fd); }

private:
    int m_fd;
};

}  // namespace

TextXyIntf::TextXyIntf() = default;

TextXyIntf::~TextXyIntf() = default;

void TextXyIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    openFile(path, sample, true, events, ProgressPtr());
}

ScanTable TextXyIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                           const EventSocketPtr& events, const ProgressPtr& progress) {
    if ((params.flags & OpenParams::kScanTypeSet) == 0) appError(0x8004080A, PAL::Message(0xC802000A), 56);
    // A level of 2 or more needs a precursor m/z from the caller, since the file holds only
    // points.
    if (params.scanType.msLevel > 1 && (params.flags & OpenParams::kPrecursorMzSet) == 0)
        appError(0x8004080C, PAL::Message(0xC802000C), 63);
    if ((params.flags & OpenParams::kCentroidedSet) == 0) appError(0x8004080F, PAL::Message(0xC802000F), 72);
    m_params = params;
    openFile(path, sample, false, events, progress);
    return buildScanTable();
}

// The browse-only state changes only with a successful open, so that a refused second
// open leaves an open object as it was.
void TextXyIntf::openFile(const std::wstring& path, int32_t sample, bool browseOnly, const EventSocketPtr& events,
                          const ProgressPtr& progress) {
    if (sample != 1) appError(0x80040804, PAL::Message(0xC8020004), 181);
    // An object opens one file in its life: nothing here clears the path again.
    if (!m_path.empty()) appError(0x80040800, PAL::Message(0xC8020000), 186);
    const std::string name = PAL::fileNameToBytes(path);
    const int fd = PAL::openRegularFile(name);
    if (fd < 0) appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(PAL::openFailureText(errno)), 197);
    // Created only after the check for a negative descriptor; it also closes the file when
    // readPoints throws.
    FileCloser closer(fd);
    if (!browseOnly) readPoints(fd, events, progress);
    m_browseOnly = browseOnly;
    m_path = path;
}

void TextXyIntf::readPoints(int fd, const EventSocketPtr& events, const ProgressPtr& progress) {
    DsSpectrumPtr spectrum(new DsSpectrum());
    DsPointVector& points = *spectrum->points;
    points.reserve(kReservedPoints);

    uint32_t line = 1;
    TextXyPointReader::Outcome outcome;
    {
        // A step-less child: the tree shows an unknown percentage while the file is read.
        const PAL::SmartPtr<PAL::Progress> reading(new PAL::Progress(progress, 0, 1));
        outcome = TextXyPointReader(fd).read(points, line);
    }
    const bool noPoints = points.empty();
    if (outcome == TextXyPointReader::Outcome::readFailure ||
        (outcome == TextXyPointReader::Outcome::badLine && noPoints))
        appError(0x80040806, PAL::Message(0xC8020006).arg(static_cast<unsigned int>(line)), 314);
    if (outcome == TextXyPointReader::Outcome::badLine)
        sendLogEvent(events, PAL::LogEvent::kWarning, PAL::Message(0x8C023E80).arg(static_cast<unsigned int>(line)));

    // Lines in any order are read in m/z order; lines of equal m/z keep their order in the file.
    if (!mzAscending(points)) sortByMz(points);
    // Swapping with a copy of the exact range gives back unused reserve: 200 points would
    // otherwise keep room for 100000.
    DsPointVector(points.begin(), points.end()).swap(points);

    if (m_params.centroided) {
        // getRawSpecInfo recognises centroided data by this 0.
        spectrum->formatCode = 0;
    } else {
        spectrum->formatCode = 3;
        spectrum->profileState = 0;
    }
    // Stored only once nothing above has thrown, so a failed read leaves no half-filled spectrum
    // behind.
    m_spectrum = spectrum.get();
    m_spectrumOwner = spectrum;
}

ScanTable TextXyIntf::buildScanTable() {
    checkFullyOpen();
    ScanTable table(new std::vector<ScanHeader>(1));
    ScanHeader& header = table->front();
    header.id = 1;
    header.scanType = m_params.scanType;
    header.retentionTime = 0.0;
    header.intensity = 0.0;
    header.precursorMz = m_params.precursorMz;
    header.precursorCharge = m_params.precursorCharge;
    header.precursorId = kUnknownScanId;
    return table;
}

void TextXyIntf::checkOpen() const {
    if (m_path.empty()) appError(0x80040801, PAL::Message(0xC8020001), 214);
}

void TextXyIntf::checkFullyOpen() const {
    checkOpen();
    // Reports the same code and message as an object that is not open.
    if (m_browseOnly) appError(0x80040801, PAL::Message(0xC8020001), 226);
}

int32_t TextXyIntf::getSampleCount() {
    checkOpen();
    return 1;
}

HeaderInfo TextXyIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo info;
    info.emplace(0, m_path);
    return info;
}

bool TextXyIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool TextXyIntf::isCentroided() {
    checkFullyOpen();
    return m_params.centroided;
}

int32_t TextXyIntf::getExperimentType() {
    checkFullyOpen();
    const int16_t level = m_params.scanType.msLevel;
    // Levels 2, 3 and up all count as MSMS; 0 or below, which open lets through, gives unknown.
    if (level == 1) return raxoExperimentTypeMS;
    if (level >= 2) return raxoExperimentTypeMSMS;
    return raxoExperimentTypeUnknown;
}

int32_t TextXyIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleStandard;
}

void TextXyIntf::getRawSpecInfo(uint32_t, RawSpecInfo& info) {
    checkFullyOpen();
    // readPoints sets the spectrum before openFile sets the path, so a null here means that order
    // was broken. The scan id is ignored.
    if (m_spectrum == nullptr) throw PAL::AssertFailure(L"m_spectrump is NULL", 157, kSource);
    info.pointCount = static_cast<int32_t>(m_spectrum->points->size());
    info.centroided = m_spectrum->formatCode == 0;
}

DsSpectrumPtr TextXyIntf::getRawSpectrum(uint32_t, const EventSocketPtr&) {
    checkFullyOpen();
    // The caller shares the stored spectrum, so changing its points would change later answers as
    // well.
    return m_spectrumOwner;
}

}  // namespace raxoeng
