/*
 * Presents a raw data folder as one time-ordered list of scans and delivers their spectra with
 * lock-mass corrected m/z values. Opening loads the data cluster; a full open then builds headers
 * function by function, sorts and numbers them, and works out a ratio for each lock scan. Reading
 * a spectrum maps the scan id back to function and scan through scanLocations and scales the
 * masses by a factor that is computed on first use and cached. A browse open stops after loading,
 * so the scan queries refuse to work. SDK failures travel as MassLynxError inside and leave as
 * AppError.
 */
#include "masslynx_intf.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "ds/utils.h"
#include "masslynx_error.h"
#include "masslynx_header_reader.h"
#include "masslynx_sdk.h"
#include "ml_spectrum.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/progress.h"
#include "pal/utf8_lenient.h"
#include "sdk_object.h"

namespace raxoeng {
namespace {

const char* const kSource = "masslynx_intf";
const char* const kHeaderSource = "engine/plugins/ds_masslynx/masslynx_intf";
// buildScans throws this code itself when the data report more functions than kMaxFunctions, so
// the message gets the same text as an SDK failure.
constexpr int32_t kInvalidFunctionNumber = 14;
// Marks "looked for, but no ratio". It must differ from 0, which in correctionCache means "not
// computed yet".
constexpr float kNoRatio = FLT_MAX;

[[noreturn]] void fail(uint32_t hresult, const PAL::Message& message, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), message, line, kSource);
}

[[noreturn]] void tooManyScans() { fail(0x80040819, PAL::Message(0xC8020019), 1038); }

const MassLynxEntries& sdk() { return MassLynxSdk::entries(); }

}  // namespace

MassLynxDataSourceIntf::MassLynxDataSourceIntf() = default;

// Members go in reverse order: the lists and the cache first, the data cluster last.
MassLynxDataSourceIntf::~MassLynxDataSourceIntf() = default;

// ---- Opening -------------------------------------------------------------------------------

void MassLynxDataSourceIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    openRaw(path, sample);
    // Set only after openRaw has succeeded, so a refused browse open does not block scan access on
    // an object that is already fully open.
    browseOnly = true;
}

ScanTable MassLynxDataSourceIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                                       const EventSocketPtr& events, const ProgressPtr& progress) {
    // Tested before anything is loaded, so unsupported flags leave the object unopened.
    if (params.flags != 0) fail(0x8004081B, PAL::Message(0xC802001B), 367);
    openRaw(path, sample);
    browseOnly = false;
    return buildScanTable(events, progress);
}

// A refused open changes nothing, so an object already open stays as it was.
void MassLynxDataSourceIntf::openRaw(const std::wstring& path, int32_t sample) {
    if (sample != 1) fail(0x80040804, PAL::Message(0xC8020004), 645);
    if (opened) fail(0x80040800, PAL::Message(0xC8020000), 650);
    const int32_t result = dataCluster.load(PAL::fileNameToBytes(path));
    if (result != 0) fail(0x80040802, PAL::Message(0xC8020003).arg(path).arg(MassLynxError::nameOf(result)), 670);
    // Set only once the load has succeeded; after a failed load the object still counts as closed
    // and can be opened again.
    opened = true;
    dataPath = path;
}

void MassLynxDataSourceIntf::checkOpen() const {
    if (!opened) fail(0x80040801, PAL::Message(0xC8020001), 680);
}

void MassLynxDataSourceIntf::checkScansReadable() const {
    checkOpen();
    // A browse open never builds scanLocations, so scan access is reported with the same error
    // code as an object that is not open.
    if (browseOnly) fail(0x80040801, PAL::Message(0xC8020001), 692);
}

const MassLynxDataSourceIntf::ScanLocation& MassLynxDataSourceIntf::scanLocation(uint32_t scanId) const {
    // Ids start at 1, so id 1 is element 0. Testing for 0 first keeps the subtraction below from
    // wrapping around.
    if (scanId == 0 || scanId > scanLocations.size())
        throw PAL::AppError(static_cast<int32_t>(0x80040808), PAL::Message(0xC8020008).arg(scanId), 176, kHeaderSource);
    return scanLocations[scanId - 1];
}

// ---- Simple queries ------------------------------------------------------------------------

int32_t MassLynxDataSourceIntf::getSampleCount() {
    checkOpen();
    return 1;
}

HeaderInfo MassLynxDataSourceIntf::getHeaderInfo() {
    // Needs only an open folder, not a scan table, so it also works after openForBrowse.
    checkOpen();
    return MassLynxHeaderReader::read(PAL::fileNameToBytes(dataPath));
}

bool MassLynxDataSourceIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool MassLynxDataSourceIntf::isCentroided() {
    checkScansReadable();
    return centroided;
}

int32_t MassLynxDataSourceIntf::getExperimentType() {
    checkScansReadable();
    // The number of scans decides between the single and the multiple types, while hasMs and
    // hasMsMs come from the function types. One TOFS and one TOFD function with two scans in all
    // give LCMSMS; a single TOFS scan gives MS.
    if (scanLocations.empty()) return raxoExperimentTypeUnknown;
    if (scanLocations.size() == 1) {
        if (hasMs) return raxoExperimentTypeMS;
        return hasMsMs ? raxoExperimentTypeMSMS : raxoExperimentTypeUnknown;
    }
    if (hasMs && hasMsMs) return raxoExperimentTypeLCMSMS;
    if (hasMs) return raxoExperimentTypeMultipleMS;
    return hasMsMs ? raxoExperimentTypeMultipleMSMS : raxoExperimentTypeUnknown;
}

int32_t MassLynxDataSourceIntf::getTICStyle() {
    checkScansReadable();
    return raxoTICStyleStandard;
}

void MassLynxDataSourceIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    checkScansReadable();
    if (rawSpecInfos.Find(scanId, info)) return;
    // The info is a by-product of reading the spectrum: getRawSpectrum inserts it into
    // rawSpecInfos, so the second lookup must succeed. The spectrum itself is dropped.
    getRawSpectrum(scanId, EventSocketPtr());
    if (!rawSpecInfos.Find(scanId, info)) throw PAL::AssertFailure(L"Raw spec info missing", 547, kSource);
}

// ---- Scan table ----------------------------------------------------------------------------

ScanTable MassLynxDataSourceIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    checkScansReadable();
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
    ScanTable table(new std::vector<ScanHeader>());
    // Only SDK failures are translated here. The AppError from tooManyScans passes through with
    // its own code.
    try {
        buildScans(table, events, progress);
    } catch (const MassLynxError& error) {
        fail(0x8004081A, PAL::Message(0xC802001A).arg(error.getText()), 1070);
    }
    return table;
}

void MassLynxDataSourceIntf::buildScans(ScanTable& table, const EventSocketPtr& events, const ProgressPtr& progress) {
    const uint32_t functions = dataCluster.functionCount();
    if (functions > kMaxFunctions) throw MassLynxError(kInvalidFunctionNumber);
    // Must be sized before addFunctionScans runs, because functionKind writes to it by function
    // index.
    dataFunctions.assign(functions, false);
    readLockSprayDescription(functions, events);
    lockSpray.read(events, functions);
    // Needs both sources in place: the description in the raw data and the settings that
    // lockSpray.read has just loaded.
    chooseLockFunction();

    std::vector<uint32_t> scanCounts(functions, 0);
    uint64_t total = 0;
    for (uint32_t f = 0; f < functions; ++f) {
        const int32_t function = static_cast<int32_t>(f);
        scanCounts[f] = dataCluster.scanCount(function);
        // One non-continuum function that has scans marks the whole data set as centroided; empty
        // functions have no say.
        if (scanCounts[f] > 0 && !dataCluster.isContinuum(function)) centroided = true;
        total += scanCounts[f];
        // Checked inside the loop, so an excessive total stops the open before any memory is
        // reserved for it.
        if (total > kMaxScans) tooManyScans();
    }
    // Data without scans are valid and give an empty table.
    if (total == 0) return;

    std::vector<ScanHeader>& scans = *table;
    scans.reserve(total);
    correctionCache.assign(total, 0.0f);
    const bool correcting = lockInUse && !lockSpray.disabled && lockScanCount > 0;
    // Spreads the lock scans over about as many progress steps as the headers take. With 1000
    // scans and 30 lock scans the step is 33, so the child gets 1000 + 990 steps. With more lock
    // scans than scans the step is 0.
    lockStep = correcting ? static_cast<uint32_t>(total / lockScanCount) : 0;
    const uint64_t lockSteps = static_cast<uint64_t>(lockStep) * lockScanCount;
    const ProgressPtr child(new PAL::Progress(progress, static_cast<uint32_t>(total + lockSteps), 1));

    const MassLynxEntries& e = sdk();
    SdkObject<MLRawAccessInterface> access(e.accessCreate(dataCluster.get()), e.accessDestroy);
    SdkObject<MLRawMSMSInterface> msms(e.msmsCreate(dataCluster.get(), false), e.msmsDestroy);
    for (uint32_t f = 0; f < functions; ++f)
        addFunctionScans(static_cast<int32_t>(f), scanCounts[f], access.get(), msms.get(), scans, events, child);

    // Scans that compare equal keep the order in which they were added, by function and then by
    // scan, so their ids are the same on each open.
    std::stable_sort(scans.begin(), scans.end(), ScanHeaderEarlier);
    // Ids are positions in the sorted table, so numbering has to wait for the sort.
    numberScans(scans);
    if (lockInUse && !lockSpray.disabled) computeLockRatios(events, child);
}

// A description that names a function the data do not have, or more scans than any
// function may hold, is not used.
void MassLynxDataSourceIntf::readLockSprayDescription(uint32_t functionCount, const EventSocketPtr& events) {
    const MlDataCluster::LockSpray lock = dataCluster.lockSpray();
    // The function index is 0-based here. An unusable description leaves -1 and 0 behind, so no
    // function can match it by accident.
    const bool usable = lock.present && lock.function >= 0 && static_cast<uint32_t>(lock.function) < functionCount &&
                        lock.scanCount <= kMaxScans;
    rawHasLock = usable;
    rawLockFunction = usable ? lock.function : -1;
    rawLockScanCount = usable ? lock.scanCount : 0;
    if (rawHasLock)
        sendLogEvent(events, PAL::LogEvent::kDebug1,
                     PAL::Message(0x4C0332CC).arg(rawLockFunction + 1).arg(rawLockScanCount));
}

void MassLynxDataSourceIntf::chooseLockFunction() {
    // The setting counts functions from 1, and 0 means that none was named, which falls back to
    // the raw data's description. A setting of 3 selects index 2, and its scan count is then asked
    // from the data, since the description's count belongs to another choice.
    if (lockSpray.lockFunction == 0) {
        lockInUse = rawHasLock;
        lockFunctionIndex = rawHasLock ? rawLockFunction : -1;
        lockScanCount = rawHasLock ? rawLockScanCount : 0;
    } else {
        lockInUse = true;
        lockFunctionIndex = lockSpray.lockFunction - 1;
        lockScanCount = dataCluster.scanCount(lockFunctionIndex);
    }
    if (lockScanCount > kMaxScans) tooManyScans();
    // Zero is not a usable ratio: lockRatioOfScan rejects it, so entries that are never computed
    // count as missing.
    lockRatios.assign(lockScanCount, 0.0f);
}

MassLynxDataSourceIntf::FunctionKind MassLynxDataSourceIntf::functionKind(int32_t function, const std::string& type,
                                                                          const std::string& ionMode) {
    FunctionKind kind;
    // The sign is the third character, as in "ES+". The polarity is set before the type is
    // examined, so a function of unknown type keeps it.
    if (ionMode.size() > 2 && ionMode[2] == '+') kind.polarity = raxoIonPolarityPos;
    if (ionMode.size() > 2 && ionMode[2] == '-') kind.polarity = raxoIonPolarityNeg;
    if (type == "TOFS" || type == "MTOF" || type == "TOF MS") {
        kind.msLevel = 1;
        hasMs = true;
    } else if (type == "TOFD") {
        kind.msLevel = 2;
        hasMsMs = true;
    } else {
        return kind;
    }
    kind.scanClass = raxoScanClassMS;
    kind.known = true;
    // Marks functions whose masses get corrected. The lock function described in the raw data is
    // left out, so its spectra show the measured masses; a lock function chosen only by the
    // settings is still marked.
    if (!(rawHasLock && function == rawLockFunction)) dataFunctions[function] = true;
    return kind;
}

// The MALDI reference-scan ranges of a function; the SDK's answers here are only logged,
// and a count beyond the function's scans is taken as no ranges.
std::vector<MassLynxDataSourceIntf::ReferenceRange> MassLynxDataSourceIntf::referenceRanges(
    int32_t function, const EventSocketPtr& events) {
    std::vector<ReferenceRange> ranges;
    if (!dataCluster.isMaldi()) return ranges;
    const MassLynxEntries& e = sdk();
    SdkObject<MLRawMaldiInterface> maldi(e.maldiCreate(dataCluster.get()), e.maldiDestroy);
    int32_t count = 0;
    e.getReferenceScanRangeCount(maldi.get(), function, &count);
    // Limits the count before it becomes an allocation size; a negative value would turn into a
    // huge one.
    if (count < 0 || static_cast<uint32_t>(count) > kMaxScans) count = 0;
    std::vector<MaldiScanRange> records(static_cast<std::size_t>(count), MaldiScanRange{0, 0, 0});
    if (count > 0) e.getReferenceScanRanges(maldi.get(), function, records.data(), count);
    int64_t referenceScans = 0;
    for (const MaldiScanRange& record : records) {
        sendLogEvent(events, PAL::LogEvent::kDebug2,
                     PAL::Message(0x4C0332CA).arg(record.firstScan).arg(record.lastScan).arg(function + 1));
        // A reversed range is logged but neither kept nor counted.
        if (record.lastScan < record.firstScan) continue;
        ranges.push_back(ReferenceRange{record.firstScan, record.lastScan});
        // Both ends belong to the range, so 0 to 4 counts 5 scans. Widening to 64 bits first
        // avoids overflow in the subtraction.
        referenceScans += static_cast<int64_t>(record.lastScan) - record.firstScan + 1;
    }
    sendLogEvent(events, PAL::LogEvent::kDebug1,
                 PAL::Message(0x4C0332CB).arg(static_cast<long long>(referenceScans)).arg(function + 1));
    return ranges;
}

void MassLynxDataSourceIntf::addFunctionScans(int32_t f, uint32_t scanCount, MLRawAccessInterface* access,
                                              MLRawMSMSInterface* msms, std::vector<ScanHeader>& scans,
                                              const EventSocketPtr& events, const ProgressPtr& progress) {
    std::string type;
    std::string ionMode;
    dataCluster.functionType(f, type, ionMode);
    const FunctionKind kind = functionKind(f, type, ionMode);
    if (!kind.known)
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(0x8C0232CA).arg(f + 1).arg(PAL::utf8ToWideLenient(type)));
    sendLogEvent(events, PAL::LogEvent::kDebug1,
                 PAL::Message(0x4C0332C8)
                     .arg(f + 1)
                     .arg(scanCount)
                     .arg(PAL::utf8ToWideLenient(type))
                     .arg(PAL::utf8ToWideLenient(ionMode)));
    const std::vector<ReferenceRange> ranges = referenceRanges(f, events);

    std::vector<float> intensities(scanCount, 0.0f);
    std::vector<float> minutes(scanCount, 0.0f);
    // Such a function adds no headers and the open goes on. The table can then be shorter than the
    // total that sized correctionCache, which is why massCorrection checks both lengths.
    if (sdk().getTICChromatogram(access, f, intensities.data(), minutes.data(), scanCount) != 0) return;

    const bool lockFunctionOfRaw = rawHasLock && f == rawLockFunction;
    for (uint32_t j = 1; j <= scanCount; ++j) {
        // Reference ranges count scans from 0, while j and the labels count from 1.
        const int64_t scan = static_cast<int64_t>(j) - 1;
        const bool inRange = std::any_of(ranges.begin(), ranges.end(), [scan](const ReferenceRange& range) {
            return scan >= range.first && scan <= range.last;
        });
        ScanHeader header;
        // Reference scans and scans of the raw data's lock function become calibration scans, but
        // only when the type is known; otherwise the defaults from functionKind stay.
        if ((inRange || lockFunctionOfRaw) && kind.known) {
            header.scanType.assign(raxoScanClassCalib, kind.msLevel, kind.polarity);
        } else {
            header.scanType.scanClass = kind.scanClass;
            header.scanType.msLevel = kind.msLevel;
            header.scanType.ionPolarity = kind.polarity;
        }
        header.label.kind = 1;
        // The labels count function and scan from 1. numberScans copies them to scanLocations, and
        // getRawSpectrum subtracts 1 again for the SDK.
        header.label.fi.function = static_cast<int16_t>(f + 1);
        header.label.fi.index = static_cast<int32_t>(j);
        // Minutes become seconds: 2.5 gives 150.0.
        header.retentionTime = static_cast<double>(minutes[j - 1]) * 60.0;
        header.intensity = intensities[j - 1];
        if (kind.msLevel == 2) header.precursorMz = precursorMz(msms, f, j, events);
        // Placeholders: numberScans fills in id and precursorId after the sort, while the charge
        // stays unknown.
        header.id = kUnknownScanId;
        header.precursorId = kUnknownScanId;
        header.precursorCharge = kUnknownCharge;
        scans.push_back(header);
        progress->step(1);
    }
}

// The precursor m/z of scan j (1-based) of an MS/MS function; 0 with a warning when the
// SDK gives none.
double MassLynxDataSourceIntf::precursorMz(MLRawMSMSInterface* msms, int32_t f, uint32_t j,
                                           const EventSocketPtr& events) {
    const MassLynxEntries& e = sdk();
    const int32_t scan = static_cast<int32_t>(j) - 1;
    int32_t result = 0;
    double mz = 0.0;
    bool survey = false;
    result = e.hasSurveyData(msms, &survey);
    // With survey data the SDK is asked for the mass of this very scan. Without it the precursor
    // is looked up per function, so its scans share one value.
    if (result == 0 && survey) {
        float mass = 0.0f;
        result = e.getPrecursorMass(msms, f, scan, &mass);
        if (result == 0 && mass > 0.0f) mz = mass;
    } else if (result == 0) {
        int32_t count = 0;
        result = e.getPrecursorCount(msms, f, &count, false);
        // Several precursors give no basis for picking one, so the result stays 0 and the warning
        // shows an SDK result of 0.
        if (result == 0 && count == 1) {
            MSMSPrecursor record;
            std::memset(&record, 0, sizeof(record));
            result = e.getPrecursorsNoSurvey(msms, f, &record, 0, 1, false);
            float mass = 0.0f;
            // The record is handled as raw bytes, and memcpy reads the float at offset 20 without
            // alignment trouble. The memset above makes the mass 0 if the call writes nothing.
            std::memcpy(&mass, record.bytes + 20, sizeof(mass));
            if (result == 0 && mass > 0.0f) mz = mass;
        }
    }
    if (mz <= 0.0)
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(0x8C0232CB).arg(j).arg(f + 1).arg(result));
    return mz;
}

void MassLynxDataSourceIntf::numberScans(std::vector<ScanHeader>& scans) {
    scanLocations.clear();
    scanLocations.reserve(scans.size());
    PrecursorTracker tracker;
    for (std::size_t i = 0; i < scans.size(); ++i) {
        if (i + 1 > kMaxScanId) tooManyScans();
        ScanHeader& header = scans[i];
        // Keeps the rule that scan id n is described by scanLocations[n - 1]. Both vectors are
        // filled in the same pass.
        header.id = static_cast<uint32_t>(i + 1);
        scanLocations.push_back(ScanLocation{header.label.fi.function, header.label.fi.index});
        // The tracker carries state from scan to scan, so it has to be fed in the final table
        // order.
        header.precursorId = tracker.precursorScanId(header.scanType, header.id);
    }
}

// ---- Lock-mass correction ------------------------------------------------------------------

void MassLynxDataSourceIntf::computeLockRatios(const EventSocketPtr& events, const ProgressPtr& progress) {
    // Without this return, lockScanCount - 1 would wrap around.
    if (lockScanCount == 0) return;
    // Loads the whole lock function once, because the averaging windows of neighbouring lock scans
    // overlap.
    dataCluster.loadScans(lockFunctionIndex, 0, static_cast<int32_t>(lockScanCount - 1));
    const MassLynxEntries& e = sdk();
    SdkObject<MLRawSpecInterface> spec(e.specCreate(dataCluster.get()), e.specDestroy);
    for (uint32_t m = 0; m < lockScanCount; ++m) {
        lockRatios[m] = lockScanRatio(static_cast<int32_t>(m), spec.get(), events);
        progress->step(lockStep);
    }
}

// The ratio of lock scan m (0-based), kNoRatio when its lock peak is not found or the
// SDK fails for it.
float MassLynxDataSourceIntf::lockScanRatio(int32_t m, MLRawSpecInterface* spec, const EventSocketPtr& events) {
    const int32_t last = static_cast<int32_t>(lockScanCount) - 1;
    // The window is cut off at both ends. With a half window of 2 and 10 lock scans, scan 0
    // combines 0 to 2 and scan 9 combines 7 to 9.
    const int32_t first = std::max(0, m - lockSpray.halfWindow);
    const int32_t end = std::min(m + lockSpray.halfWindow, last);
    try {
        MlSpectrum spectrum;
        // A failure throws into the catch below, so it costs this lock scan its ratio but does not
        // end the open.
        MassLynxError::check(sdk().getCombinedSpec(spec, lockFunctionIndex, first, end, 0.1f, spectrum.get(), ""));
        spectrum.centroid();
        const int32_t count = spectrum.pointCount();
        float reference = 0.0f;
        float measured = 0.0f;
        const bool found =
            lockSpray.findLockPeak(spectrum.masses(), spectrum.intensities(), count, reference, measured);
        // Multiplying a measured mass by the ratio moves it onto the reference scale. Reference
        // 500.0 and measured 500.25 give about 0.9995, logged as 500 ppm.
        const float ratio = found ? reference / measured : kNoRatio;
        // Also rejects what a measured mass of 0 would produce, and a ratio that happens to equal
        // the marker value.
        if (!found || !(ratio > 0.0f) || !std::isfinite(ratio) || ratio == kNoRatio) {
            sendLogEvent(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C0332CF).arg(m + 1));
            return kNoRatio;
        }
        const double ppm = std::fabs(static_cast<double>(reference) - measured) * 1000000.0 / reference;
        sendLogEvent(events, PAL::LogEvent::kDebug1,
                     PAL::Message(0x4C0332CE)
                         .arg(m + 1)
                         .arg(static_cast<double>(ratio), 8)
                         .arg(static_cast<long long>(ppm))
                         .arg(static_cast<double>(measured), 12));
        return ratio;
    } catch (const MassLynxError& error) {
        sendLogEvent(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C0332D0).arg(m + 1).arg(error.getText()));
        return kNoRatio;
    }
}

float MassLynxDataSourceIntf::lockRatio(uint32_t index) const {
    if (lockRatios.empty() || index == 0 || index > lockRatios.size())
        throw PAL::AssertFailure(L"Index out of range lockspray", 1201, kSource);
    return lockRatios[index - 1];
}

// True and the ratio when the scan is a lock scan with a ratio. A lock scan beyond the
// ratios that the lock function's scan count gave has none.
bool MassLynxDataSourceIntf::lockRatioOfScan(uint32_t scanId, float& ratio) const {
    // The caller must pass a valid id, as there is no range check here. Locations count functions
    // from 1 and lockFunctionIndex from 0; an index of -1 matches nothing. The ratio may be
    // overwritten even when the answer is false, so callers rely on the return value.
    const ScanLocation& location = scanLocations[scanId - 1];
    if (location.function - 1 != lockFunctionIndex) return false;
    if (location.index < 1 || static_cast<uint32_t>(location.index) > lockRatios.size()) return false;
    ratio = lockRatio(static_cast<uint32_t>(location.index));
    return ratio != kNoRatio && ratio > 0.0f;
}

float MassLynxDataSourceIntf::massCorrection(uint32_t scanId, const EventSocketPtr& events) {
    // A factor of 1 leaves the masses as measured.
    if (lockSpray.disabled) return 1.0f;
    if (scanId == 0 || scanId > correctionCache.size() || scanId > scanLocations.size())
        throw PAL::AssertFailure(L"Index out of range", 1083, kSource);
    // A cached kNoRatio is returned as well, so a failed search is not repeated.
    const float cached = correctionCache[scanId - 1];
    if (cached != 0.0f) {
        sendLogEvent(events, PAL::LogEvent::kDebug2,
                     PAL::Message(0x4C0332D2).arg(scanId).arg(static_cast<double>(cached), 8));
        return cached;
    }
    // The nearest lock scans with a ratio at or before the scan (down to scan 1) and at or
    // after it.
    float previous = kNoRatio;
    uint32_t p = 0;
    for (uint32_t id = scanId; id >= 1; --id) {
        if (lockRatioOfScan(id, previous)) {
            p = id;
            break;
        }
        previous = kNoRatio;
    }
    float next = kNoRatio;
    uint32_t n = 0;
    for (uint32_t id = scanId; id <= scanLocations.size(); ++id) {
        if (lockRatioOfScan(id, next)) {
            n = id;
            break;
        }
        next = kNoRatio;
    }

    float factor = kNoRatio;
    if (p != 0 && n != 0) {
        // Both searches start at the scan itself, so they meet only when it is a lock scan with
        // its own ratio.
        if (p == n) {
            factor = previous;
        } else {
            const auto at = [&](uint32_t j) {
                // Linear in scan number, not in retention time. With ratio 1.0 at scan 10 and
                // 1.0004 at scan 14, scan 11 gets 1.0001 and scan 12 gets 1.0002.
                return previous + (next - previous) * static_cast<float>(j - p) / static_cast<float>(n - p);
            };
            // No scan between p and n has a usable ratio, so they all share these two neighbours
            // and the whole gap can be filled at once.
            for (uint32_t j = p + 1; j < n; ++j) correctionCache[j - 1] = at(j);
            factor = at(scanId);
        }
    } else if (n != 0) {
        // Before the first usable lock scan its ratio applies unchanged; after the last one, that
        // one's does.
        factor = next;
    } else if (p != 0) {
        factor = previous;
    }
    correctionCache[scanId - 1] = factor;
    if (factor == kNoRatio)
        sendLogEvent(events, PAL::LogEvent::kDebug2, PAL::Message(0x4C0332D3).arg(scanId));
    else
        sendLogEvent(events, PAL::LogEvent::kDebug2,
                     PAL::Message(0x4C0332D1).arg(scanId).arg(static_cast<double>(factor), 8));
    return factor;
}

// ---- Raw spectra ---------------------------------------------------------------------------

DsSpectrumPtr MassLynxDataSourceIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkScansReadable();
    DsSpectrumPtr result(new DsSpectrum());
    // Rejects a bad id before the SDK is touched. That AppError is thrown outside the try block.
    const ScanLocation location = scanLocation(scanId);
    const int32_t function = location.function - 1;
    const int32_t scan = location.index - 1;
    try {
        const MassLynxEntries& e = sdk();
        e.processSetting(2);
        dataCluster.loadScans(function, scan, scan);
        SdkObject<MLRawSpecInterface> spec(e.specCreate(dataCluster.get()), e.specDestroy);
        MlSpectrum spectrum;
        MassLynxError::check(e.getRawSpectrum(spec.get(), function, scan, spectrum.get()));
        const int32_t count = spectrum.pointCount();
        sendLogEvent(events, PAL::LogEvent::kDebug3, PAL::Message(0x4C030004).arg(count).arg(scanId));

        float factor = kNoRatio;
        // Functions not marked as data keep kNoRatio, and the loop below then passes their masses
        // through unscaled. The same happens when massCorrection finds no lock scan.
        if (dataFunctions[static_cast<std::size_t>(function)]) factor = massCorrection(scanId, events);
        DsPointVector& points = *result->points;
        points.reserve(static_cast<std::size_t>(count));
        const float* masses = spectrum.masses();
        const float* intensities = spectrum.intensities();
        for (int32_t i = 0; i < count; ++i) {
            // The factor is widened first, so the product is formed in double and not rounded to
            // float.
            const double mass = factor != kNoRatio ? static_cast<double>(factor) * masses[i] : masses[i];
            points.push_back(DsPoint{mass, intensities[i]});
        }
        result->formatCode = centroided ? 0 : 2;
        if (!centroided) result->profileState = count > 0 ? 1 : 0;
        RawSpecInfo info;
        info.pointCount = count;
        info.centroided = centroided;
        // Stored only after the whole spectrum was read, so getRawSpecInfo never finds an entry
        // for a scan that failed.
        rawSpecInfos.Insert(scanId, info);
    } catch (const MassLynxError& error) {
        fail(0x8004081C, PAL::Message(0xC802001C).arg(scanId).arg(error.getText()), 631);
    }
    return result;
}

}  // namespace raxoeng
