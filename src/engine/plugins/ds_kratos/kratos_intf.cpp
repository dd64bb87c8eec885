/*
 * Presents an Axima data set as scans: openFiles builds the run, statistics, calibration and raw
 * readers for one sample, and the query methods answer from them once checkOpen or checkFullyOpen
 * has passed. An ordinary data set yields a single scan. When the base path ends in LCSpots0001,
 * the table instead holds the run's spots, each followed by the runs found for it, and
 * buildSpotScanTable notes in m_spots where the data of each scan are. getRawSpectrum relies on
 * that list, so the table has to be built before a spot's spectrum is read. The readers share
 * m_copies, so a compressed file need not be decompressed again.
 */
#include "kratos_intf.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "axima_error.h"
#include "axima_sample_files.h"
#include "axima_spot.h"
#include "ds/utils.h"
#include "kratos_spot_search.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/file_path.h"
#include "pal/number_parse.h"
#include "pal/progress.h"
#include "pal/str_util.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {
namespace {

const char* const kSource = "kratos_intf";
const wchar_t* const kSeparator = L"|";

[[noreturn]] void appError(uint32_t hresult, uint32_t messageId, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

// A real as a default wide text stream writes it: six significant digits, the shorter form.
std::wstring realText(double value) {
    char buffer[64];
    // For example, 0.5 stays "0.5" and 1234567 becomes "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return PAL::utf8ToWideLenient(buffer);
}

std::wstring yesNo(bool value) { return value ? L"yes" : L"no"; }

// The acquisition time in the C library's asctime form, local time; empty when it has none.
std::wstring creationDate(uint32_t seconds) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if (::localtime_r(&value, &fields) == nullptr) return std::wstring();
    // asctime_r needs room for at least 26 bytes. Its text ends in a line feed, which is why the
    // result is trimmed.
    char buffer[64] = {};
    if (::asctime_r(&fields, buffer) == nullptr) return std::wstring();
    return PAL::trim(PAL::utf8ToWideLenient(buffer));
}

// A scan label of kind 3 holding at most 9 characters of the name (and at most 11 bytes).
ScanLabelRec wellLabel(const std::wstring& name) {
    ScanLabelRec label;
    label.kind = 3;
    // Clearing the whole field also supplies the terminating zero, since at most one byte less
    // than its size is copied.
    std::memset(label.well, 0, sizeof label.well);
    std::string narrow = PAL::wideToUtf8Lenient(name.substr(0, 9));
    std::size_t length = std::min<std::size_t>(narrow.size(), sizeof label.well - 1);
    // Moves the cut back while it falls inside a UTF-8 character. Nine two-byte characters make 18
    // bytes; a cut at 11 would split the sixth, so 10 bytes and five whole characters remain.
    while (length > 0 && length < narrow.size() && (static_cast<unsigned char>(narrow[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(label.well, narrow.data(), length);
    return label;
}

ScanHeader scanHeader(uint32_t id, const OpenParams& type, const std::wstring& sampleName, double time,
                      double intensity, uint32_t precursorId) {
    ScanHeader header;
    header.id = id;
    header.scanType = type.scanType;
    header.label = wellLabel(sampleName);
    header.retentionTime = time;
    header.intensity = intensity;
    header.precursorMz = type.precursorMz;
    header.precursorCharge = type.precursorCharge;
    header.precursorId = precursorId;
    return header;
}

// An empty spectrum gives 0; the points pointer itself must be set.
double intensitySum(const DsSpectrum& spectrum) {
    double sum = 0;
    for (const DsPoint& point : *spectrum.points) sum += point.intensity;
    return sum;
}

// `lower` must already be in lower case, and minLength at least the tail's length less one;
// otherwise the start position would wrap round for short texts.
bool endsWithLower(const std::wstring& lower, const std::wstring& tail, std::size_t minLength) {
    return lower.size() > minLength && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

AximaIntf::AximaIntf() = default;

// The files go in this order: calibration, statistics, run, raw. Their destructors only close
// files and drop private decompressed copies, so nothing can fail here.
AximaIntf::~AximaIntf() {
    m_calibration.reset();
    m_statistics.reset();
    m_run.reset();
    m_raw.reset();
}

std::wstring AximaIntf::basePathOf(const std::wstring& path) {
    const std::wstring lower = PAL::toLower(path, PAL::FilePath::userDefaultLocale());
    // The ending is recognised in the lower-case text but cut from the path as given, so
    // "/d/Plate.RUN" gives "/d/Plate". A path with neither ending is taken as a base path already.
    if (endsWithLower(lower, L".run.gz", 7)) return path.substr(0, path.size() - 7);
    if (endsWithLower(lower, L".run", 5)) return path.substr(0, path.size() - 4);
    return path;
}

bool AximaIntf::isLcSpotPath(const std::wstring& basePath) {
    const std::wstring tail = L"LCSpots0001";
    // The tail has 11 characters, so the length test keeps the start position from going negative.
    // The comparison is case-sensitive.
    return basePath.size() > 10 && basePath.compare(basePath.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads the time behind the first hyphen: "A1-01:02:03" gives 1 * 3600 + 2 * 60 + 3 = 3723
// seconds. The characters between the number pairs are not examined. A text without a hyphen, or
// with anything but 8 characters after it, gives 0, and such spots sort to the front of the table.
double AximaIntf::spotTime(const std::wstring& spotText) {
    const std::size_t hyphen = spotText.find(L'-');
    if (hyphen == std::wstring::npos) return 0;
    const std::wstring time = spotText.substr(hyphen + 1);
    if (time.size() != 8) return 0;
    const double hours = PAL::toUShort(time.substr(0, 2));
    const double minutes = PAL::toUShort(time.substr(3, 2));
    const double seconds = PAL::toUShort(time.substr(6, 2));
    return hours * 3600 + minutes * 60 + seconds;
}

// Derives the MS level and precursor from the run or from the calibration, depending on the
// instrument type. At level 1 the precursor fields keep their defaults.
OpenParams AximaIntf::buildScanType(const AximaRunFile& run, const AximaCalibFile& calibration, bool negative) {
    OpenParams params;
    const int32_t polarity = negative ? raxoIonPolarityNeg : raxoIonPolarityPos;
    int16_t level = 1;
    if (run.instrumentType() == 7) {
        int count = 0;
        while (count < AximaRunFile::kParentCount && run.parentMass(count) > 0) ++count;
        if (count > 0) {
            level = static_cast<int16_t>(count + 1);
            params.precursorMz = run.parentMass(count - 1);
        }
    } else if (calibration.fragmentCorrection()) {
        level = 2;
        params.precursorMz = calibration.parentMass();
    }
    // The files supply no charge here, so a precursor is given a single charge with the sign of
    // the polarity.
    if (level > 1) params.precursorCharge = negative ? -1 : 1;
    params.scanType.assign(raxoScanClassMS, level, polarity);
    return params;
}

void AximaIntf::openFiles(const std::wstring& path, uint32_t sample, const EventSocketPtr& events) {
    // One object serves one open. If a later reader fails to construct, those already made stay,
    // so another attempt on the same object is refused here too.
    if (m_calibration || m_statistics || m_run || m_raw) appError(0x80040800, 0xC8020000, 571);
    m_sampleNumber = sample;
    m_basePath = basePathOf(path);
    m_lcSpotMode = isLcSpotPath(m_basePath);
    m_copies = std::make_shared<AximaCopies>();
    // The run file comes first because the others need it: the statistics reader takes its offset
    // from it, and the calibration reader the sample name and count.
    m_run.reset(new AximaRunFile(m_basePath, events, sample, m_copies));
    AximaSampleFiles::checkSample(*m_run);
    m_statistics.reset(new AximaStatsFile(m_basePath, events, m_run->statsOffset(), m_copies));
    m_calibration.reset(
        new AximaCalibFile(m_basePath, events, m_run->sampleName(), m_run->sampleCount(), m_copies));
    m_raw.reset(new AximaRawFile(m_basePath, events, m_copies));
    // The result is dropped; a failure while building the items thus shows up at the open and not
    // first in getHeaderInfo.
    headerItems();
    m_sampleScanType = buildScanType(*m_run, *m_calibration, m_statistics->isNegative());
}

// Builds no scan table and leaves m_browseOnly as it is; methods behind checkFullyOpen are refused
// while that flag is set.
void AximaIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    openFiles(path, static_cast<uint32_t>(sample), events);
}

ScanTable AximaIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                          const EventSocketPtr& events, const ProgressPtr& progress) {
    if (params.flags != 0) appError(0x8004081B, 0xC802001B, 140);
    openFiles(path, static_cast<uint32_t>(sample), events);
    // Has to be cleared before the table is built, since buildScanTable calls checkFullyOpen.
    m_browseOnly = false;
    return buildScanTable(events, progress);
}

void AximaIntf::checkOpen() const {
    // All four readers are required, so an open that failed halfway counts as not open.
    if (!m_calibration || !m_statistics || !m_run || !m_raw) appError(0x80040801, 0xC8020001, 669);
}

void AximaIntf::checkFullyOpen() const {
    checkOpen();
    if (m_browseOnly) appError(0x80040801, 0xC8020001, 681);
}

int32_t AximaIntf::getSampleCount() {
    checkOpen();
    // The samples of a spot plate are presented as scans of one sample, not as samples to choose
    // from.
    if (m_lcSpotMode) return 1;
    return static_cast<int32_t>(m_run->sampleCount());
}

HeaderInfo AximaIntf::getHeaderInfo() {
    checkOpen();
    return headerItems();
}

bool AximaIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool AximaIntf::isCentroided() {
    checkFullyOpen();
    return m_sampleScanType.centroided;
}

int32_t AximaIntf::getExperimentType() {
    checkFullyOpen();
    // A spot plate's table can mix spot scans with fragment scans, so the level of the opened
    // sample does not decide here.
    if (m_lcSpotMode) return raxoExperimentTypeLCMSMS;
    const int16_t level = m_sampleScanType.scanType.msLevel;
    if (level == 1) return raxoExperimentTypeMS;
    if (level >= 2) return raxoExperimentTypeMSMS;
    return raxoExperimentTypeUnknown;
}

int32_t AximaIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleStandard;
}

// The count is known only after the whole spectrum has been read, so this costs as much as
// getRawSpectrum. An empty event socket is passed for that read.
void AximaIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    const DsSpectrumPtr spectrum = getRawSpectrum(scanId, EventSocketPtr());
    info.pointCount = static_cast<int32_t>(spectrum->points->size());
    info.centroided = spectrum->formatCode == 0;
}

DsSpectrumPtr AximaIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkFullyOpen();
    if (!m_lcSpotMode)
        return AximaSampleFiles::readSpectrum(*m_run, *m_statistics, *m_calibration, *m_raw,
                                              m_sampleScanType.scanType.msLevel, events);
    // Ids start at 1. Before the scan table is built m_spots is empty, so every id fails here.
    if (scanId < 1 || scanId > m_spots.size()) throw PAL::AssertFailure(L"scan number error", 546, kSource);
    const AximaSpotRef& spot = m_spots[scanId - 1];
    // A fresh set of readers is opened for this scan, since it may lie in another sample or data
    // set than the one opened at first.
    AximaSampleFiles files = AximaSampleFiles::open(spot.basePath, spot.sampleNumber, events, m_copies);
    const OpenParams type = buildScanType(*files.run, *files.calibration, files.statistics->isNegative());
    return AximaSampleFiles::readSpectrum(*files.run, *files.statistics, *files.calibration, *files.raw,
                                          type.scanType.msLevel, events);
}

ScanTable AximaIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    checkFullyOpen();
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
    if (m_lcSpotMode) return buildSpotScanTable(events, progress);
    const PAL::SmartPtr<PAL::Progress> step(new PAL::Progress(progress, 1, 1));
    ScanTable table(new std::vector<ScanHeader>());
    // Time and intensity are entered as 0; the spectrum is not read for the table.
    table->push_back(scanHeader(1, m_sampleScanType, m_run->sampleName(), 0, 0, kUnknownScanId));
    step->step(1);
    return table;
}

ScanTable AximaIntf::buildSpotScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    const uint32_t sampleCount = m_run->sampleCount();
    // One step for each sample read in the first loop and one for each spot in the second.
    const PAL::SmartPtr<PAL::Progress> steps(new PAL::Progress(progress, 2 * sampleCount, 1));

    // The set sorts the spots by time and then by text. Samples equal in both count as one spot,
    // and the one with the lower sample number stays.
    std::set<AximaSpot> spots;
    for (uint32_t s = 1; s <= sampleCount; ++s) {
        AximaSampleFiles files = AximaSampleFiles::open(m_basePath, s, events, m_copies);
        AximaSpot spot;
        spot.sampleNumber = s;
        spot.scanType = buildScanType(*files.run, *files.calibration, files.statistics->isNegative());
        // The samples in this loop all belong to m_basePath, so the raw reader made by openFiles
        // serves each of them. The sum becomes the intensity of the spot's scan.
        spot.tic = intensitySum(
            *AximaSampleFiles::readSpectrum(*files.run, *files.statistics, *files.calibration, *m_raw, 1, events));
        spot.spotText = files.run->spotText();
        spot.sampleName = files.run->sampleName();
        spot.time = spotTime(spot.spotText);
        spots.insert(spot);
        steps->step(1);
    }

    // A path of this system: "/" alone separates; a "\\" is part of the run's name.
    const std::size_t slash = m_basePath.rfind(L'/');
    // The slash stays on the folder: "/d/LCSpots0001" gives "/d/".
    const std::wstring folder = slash == std::wstring::npos ? m_basePath : m_basePath.substr(0, slash + 1);
    const bool negative = m_statistics->isNegative();
    ScanTable table(new std::vector<ScanHeader>());
    m_spots.clear();
    // Ids follow the order of the rows, and m_spots gets one entry for each row, so m_spots[id -
    // 1] always belongs to scan id. A spot with two runs takes ids 1, 2 and 3, and the next spot
    // starts at 4. A row added without its entry would shift all later scans.
    uint32_t nextId = 1;
    for (const AximaSpot& spot : spots) {
        const uint32_t spotId = nextId++;
        m_spots.push_back(AximaSpotRef{m_basePath, spot.sampleNumber});
        table->push_back(scanHeader(spotId, spot.scanType, spot.sampleName, spot.time, spot.tic, kUnknownScanId));
        for (const std::wstring& runBase : AximaSpotSearch::findRuns(folder, spot.spotText, m_run->path())) {
            // A run found for a spot is read as its sample 1.
            m_spots.push_back(AximaSpotRef{runBase, 1});
            AximaSampleFiles files = AximaSampleFiles::open(runBase, 1, events, m_copies);
            const OpenParams type = buildScanType(*files.run, *files.calibration, negative);
            const double intensity = intensitySum(*AximaSampleFiles::readSpectrum(
                *files.run, *files.statistics, *files.calibration, *files.raw, type.scanType.msLevel, events));
            // The run's scan takes over the time of its spot and names the spot's scan as its
            // precursor, which is why the spot's row has to come first.
            table->push_back(scanHeader(nextId++, type, files.run->sampleName(), spot.time, intensity, spotId));
        }
        steps->step(1);
    }
    return table;
}

// Needs the run, statistics and calibration readers in place; openFiles therefore calls it only
// after making them.
HeaderInfo AximaIntf::headerItems() const {
    const AximaRunFile& run = *m_run;
    const AximaCalibFile& cal = *m_calibration;
    HeaderInfo items;
    items.emplace(6, aximaBytesToWide(run.instrumentText()));
    items.emplace(2, PAL::trim(aximaBytesToWide(run.comment())));

    std::wstring sampleId = run.sampleName() + L" - " + run.slotText();
    // Empty parts are left out together with their separator: name S1, slot A1, no sample text,
    // spot text B2 and record name S1 give "S1 - A1 - B2 - S1".
    for (const std::wstring& part : {run.sampleText(), run.spotText(), cal.recordName()})
        if (!part.empty()) sampleId += L" - " + part;
    items.emplace(1, sampleId);

    const std::size_t slash = m_basePath.rfind(L'/');
    const std::wstring fileName = slash == std::wstring::npos ? m_basePath : m_basePath.substr(slash + 1);
    // Base path "/d/Plate" with sample S1 gives "Plate.S1".
    items.emplace(0, fileName + L"." + run.sampleName());

    const std::wstring created = creationDate(run.acquisitionTime());
    if (!created.empty()) items.emplace(3, created);

    // These items all go under the key 8, with name and value in one text, such as
    // "laser_power|50".
    auto add = [&items](const std::wstring& name, const std::wstring& value) {
        items.emplace(8, name + kSeparator + value);
    };
    add(L"Calibration_method", cal.methodText());
    add(L"Calibration_file_version", std::to_wstring(cal.recordVersion()));
    add(L"Address_from_stats", std::to_wstring(m_statistics->rawOffset()));
    add(L"points_from_stats", std::to_wstring(m_statistics->pointCount()));
    add(L"laser_power", std::to_wstring(run.laserPower()));
    add(L"start_scan", std::to_wstring(run.startScan()));
    add(L"end_scan", std::to_wstring(run.endScan()));
    add(L"reflectron_mode", yesNo(run.reflectronMode() != 0));
    add(L"delayed_extraction", yesNo(run.delayedExtraction() != 0));
    add(L"gate_enabled", yesNo(run.gateEnabled() != 0));
    add(L"gate_start", realText(run.gateStart()));
    add(L"gate_end", realText(run.gateEnd()));
    // Looks at every slot, unlike buildScanType, which stops at the first that is not above 0. The
    // names count from 0.
    for (int i = 0; i < AximaRunFile::kParentCount; ++i)
        if (run.parentMass(i) > 0) add(L"qit_parent_" + std::to_wstring(i), realText(run.parentMass(i)));
    add(L"calib_parent", realText(cal.parentMass()));
    // Shows 4294967295 for records below version 8, which do not store the field.
    add(L"fragment_fit_method", std::to_wstring(cal.fragmentFitMethod()));
    add(L"fragment_correction", yesNo(cal.fragmentCorrection()));
    add(L"frag_parent_time", realText(cal.fragmentParentTime()));
    add(L"frag_parent_delta_time", realText(cal.fragmentParentDeltaTime()));
    add(L"sample_locations", run.sampleLocations());
    // The offset just behind the calibration record that was read, which need not be the end of
    // the file.
    add(L"offset_to_calib_eof", std::to_wstring(cal.endOffset()));
    add(L"Nonlinear_enable", cal.nonlinearEnabled() ? L"1" : L"0");
    // The names stand in the order in which the record stores the five values; the index ties the
    // two together.
    const wchar_t* const nonlinearNames[] = {L"Nonlinear_coeff_c", L"Nonlinear_low_mass", L"Nonlinear_high_mass",
                                             L"Nonlinear_mid_mass", L"Nonlinear_range"};
    for (int i = 0; i < 5; ++i) add(nonlinearNames[i], realText(cal.nonlinearValues()[i]));
    add(L"Nonlinear_inst_model", std::to_wstring(cal.nonlinearModel()));
    add(L"Nonlinearity_name", aximaBytesToWide(cal.nonlinearityName()));
    add(L"LMZ_factor", realText(cal.massDivisor()));
    add(L"magic_number", std::to_wstring(run.formatVersion()));
    add(L"instrument_model", std::to_wstring(run.instrumentType()));
    return items;
}

}  // namespace raxoeng
