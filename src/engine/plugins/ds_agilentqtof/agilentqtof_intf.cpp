/*
 * Reads a MassHunter data folder through a COM data reader. Opening creates the reader, opens the
 * file and registers the reader in m_component, from which later calls fetch it through
 * dataReader. A full open then walks the total-ion chromatogram, builds one scan header per point
 * and sets the flags from which isCentroided and getExperimentType answer, so these and the
 * spectrum calls refuse an object opened for browsing. Spectra are read on demand and leave their
 * point count in a cache for getRawSpecInfo. COM failures travel as ComFailure to the catch
 * blocks, which report them through errors with their own context.
 */
#include "agilentqtof_intf.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "com_call.h"
#include "com_global_interface_table.h"
#include "error_source.h"
#include "platform/com/runtime.h"
#include "registered_interface.h"
#include "safe_array_holder.h"

namespace raxoeng {
namespace {

using namespace masshunter;

const component::ErrorSource errors("agilentqtof_intf");
const wchar_t* const kDateFormat = L"%Y-%m-%d %H:%M:%S";

// An interface that a component call hands out: a failing call or no interface at all are
// failed calls.
template <class T, class Call>
com::ComPtr<T> obtain(Call call) {
    com::ComPtr<T> result;
    // The HRESULT is checked first, so a failing call reports its own code; E_POINTER stands only
    // for a call that succeeded but delivered no interface.
    checkCom(call(result.put()));
    if (!result) throwComFailure(E_POINTER);
    return result;
}

// The getter is passed as a member pointer, so each numeric property goes through the same checked
// call and a failed read cannot pass for a value of 0.
LONG longOf(HRESULT (IScanInformation::*get)(LONG*), IScanInformation* information) {
    LONG value = 0;
    checkCom((information->*get)(&value));
    return value;
}

// A value other than 0 or 1, negative ones included, becomes unknown polarity and is no failure,
// so one odd scan does not stop the whole scan table.
int32_t polarityOf(LONG value) {
    if (value == 0) return raxoIonPolarityPos;
    if (value == 1) return raxoIonPolarityNeg;
    return raxoIonPolarityUnknown;
}

}  // namespace

// Nothing is created here: the component is first needed in openFile, so the object can be
// constructed where the component is missing.
MassHunterIntf::MassHunterIntf() : m_component(kIidDataReader, &ComGlobalInterfaceTable::obtain) {}

// Closing the data and revoking the registration are both tried; a failure of either
// changes nothing of the other.
MassHunterIntf::~MassHunterIntf() {
    // openFile fills m_path as its last step, so a non-empty path means that a file was opened and
    // its reader registered.
    if (!m_path.empty())
        component::closeAndRevoke<IDataReader>(m_component, [](IDataReader* reader) { reader->CloseDataFile(); });
    m_component.revoke();
}

// The mode is matched as a whole value, not bit by bit: 2 gives "EI" and 4 gives "CI", but a
// combined 6 gives "Unknown".
std::wstring MassHunterIntf::ionisationName(int32_t mode) {
    switch (mode) {
        case 0: return L"Unspecified";
        case 1: return L"Mixed";
        case 2: return L"EI";
        case 4: return L"CI";
        case 8: return L"Maldi";
        case 16: return L"Appi";
        case 32: return L"Acpi";
        case 64: return L"Esi";
        case 128: return L"NanoEsi";
        case 512: return L"MsChip";
        case 1024: return L"ICP";
        default: return L"Unknown";
    }
}

// The scan count is looked at first, then the flags. With 500 scans, survey and msms without zoom
// give raxoExperimentTypeLCMSMS; the same flags with a single scan give raxoExperimentTypeMS,
// because survey is tested before msms.
int32_t MassHunterIntf::experimentType(int32_t scanCount, bool survey, bool zoom, bool msms) {
    if (scanCount <= 0) return raxoExperimentTypeUnknown;
    if (scanCount == 1) {
        if (survey) return raxoExperimentTypeMS;
        return msms ? raxoExperimentTypeMSMS : raxoExperimentTypeUnknown;
    }
    if (survey) {
        // Survey and zoom together settle the type; msms is not consulted on this path.
        if (zoom) return raxoExperimentTypeTriplePlay;
        return msms ? raxoExperimentTypeLCMSMS : raxoExperimentTypeMultipleMS;
    }
    if (zoom) return msms ? raxoExperimentTypeComplex : raxoExperimentTypeMS;
    return msms ? raxoExperimentTypeMultipleMSMS : raxoExperimentTypeUnknown;
}

// Both separators count: data folders are named with "/" on disk and may keep "\" from
// where they were recorded. A path without a separator names no folder: no sample name.
std::wstring MassHunterIntf::sampleNameOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"/\\");
    if (separator == std::wstring::npos) return std::wstring();
    // A path that ends in a separator gives an empty name, since nothing follows the last one.
    std::wstring name = path.substr(separator + 1);
    // The minimum length of 3 keeps a folder called just ".d" from ending up with an empty name.
    // The comparison is case-sensitive: "A1.d" becomes "A1", while "A1.D" stays as it is.
    if (name.size() >= 3 && name.compare(name.size() - 2, 2, L".d") == 0) name.resize(name.size() - 2);
    return name;
}

// No scan table is built, so the sample count and header can be asked for afterwards, while
// methods that call checkFullyOpen refuse.
void MassHunterIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr&) {
    openFile(path, sample, true);
}

ScanTable MassHunterIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                               const EventSocketPtr& events, const ProgressPtr&) {
    // Filter flags are refused before anything is opened, so the refusal leaves the object's state
    // untouched.
    if (params.flags != 0) errors.filtersRefused(86);
    openFile(path, sample, false);
    return buildScanTable(events);
}

// The browse state changes only once the object is known not to be open, so a refused
// second open leaves an open object as it was.
void MassHunterIntf::openFile(const std::wstring& path, int32_t sample, bool browseOnly) {
    if (!m_path.empty()) errors.alreadyOpen(408);
    m_browseOnly = browseOnly;
    try {
        com::ComPtr<IDataReader> reader;
        // Whatever code the creation fails with, E_NOINTERFACE is what gets reported.
        if (FAILED(CoCreateInstance(kClsidDataAccess, nullptr, CLSCTX_INPROC_SERVER, kIidDataReader, reader.putVoid())) ||
            !reader)
            throwComFailure(E_NOINTERFACE);
        BSTR pathText = com::allocBstr(path);
        VARIANT_BOOL opened = VARIANT_FALSE;
        // The result is kept until the path string is freed; checking it at once would leak the
        // string when checkCom throws.
        const HRESULT hr = reader->OpenDataFile(pathText, &opened);
        SysFreeString(pathText);
        checkCom(hr);
        m_sampleCount = 1;
        if (sample > 1) errors.noSuchSample(429);
        // The local pointer ends with this block; the registration is what keeps the reader
        // reachable for later calls.
        checkCom(m_component.attach(static_cast<IUnknown*>(reader.get())));
    } catch (const ComFailure& failure) {
        errors.openFailed(path, ComErrorText(failure), 447);
    }
    // Set last, because checkOpen and the destructor take a non-empty path as the sign of an open
    // object. After a failure above, the object still counts as not open.
    m_path = path;
}

com::ComPtr<IDataReader> MassHunterIntf::dataReader() {
    return component::registeredInterface<IDataReader>(m_component);
}

ScanTable MassHunterIntf::buildScanTable(const EventSocketPtr& events) {
    checkFullyOpen();
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
    ScanTable table(new std::vector<ScanHeader>());
    try {
        // The reader is fetched inside the try, so a failing lookup is reported as a scan table
        // failure too.
        const auto reader = dataReader();
        readScans(reader.get(), table);
    } catch (const ComFailure& failure) {
        errors.scanTableFailed(ComErrorText(failure), 628);
    }
    m_scanCount = static_cast<int32_t>(table->size());
    return table;
}

// The chromatogram's point count bounds the loop only once both arrays prove to hold that
// many points; a count above their length (or below 0) is a failed call.
void MassHunterIntf::readScans(IDataReader* reader, ScanTable& table) {
    const auto file = obtain<IFileInformation>([&](IFileInformation** out) { return reader->GetFileInformation(out); });
    const auto whole = obtain<IScanInformation>([&](IScanInformation** out) { return file->GetScanInformation(out); });
    const LONG format = longOf(&IScanInformation::GetSpectraFormat, whole.get());
    // The format is that of the whole file, and so is the flag: readSpectrum later labels each
    // spectrum by it. Other format values leave it false.
    if (format == 0 || format == 1 || format == 3) m_centroided = true;
    const auto tic = obtain<IChromatogram>([&](IChromatogram** out) { return reader->GetTic(out); });
    LONG count = 0;
    checkCom(tic->GetPointCount(&count));
    SafeArrayHolder timeArray;
    SafeArrayHolder intensityArray;
    checkCom(tic->GetTimes(timeArray.put()));
    checkCom(tic->GetIntensities(intensityArray.put()));
    const std::vector<double> minutes = timeArray.read<double>(VT_R8);
    const std::vector<float> intensities = intensityArray.read<float>(VT_R4);
    if (minutes.size() != intensities.size()) errors.assertion(L"Array size mismatch", 523);
    // A count below the array length is accepted: with 10 times and a count of 8, the first 8
    // points become scans. The negative test comes first because the cast would turn -1 into a
    // huge size.
    if (count < 0 || static_cast<std::size_t>(count) > minutes.size()) throwComFailure(E_INVALIDARG);
    table->reserve(static_cast<std::size_t>(count));
    PrecursorTracker tracker;
    for (LONG i = 0; i < count; ++i) {
        // Ids start at 1 and follow the chromatogram's order; readSpectrum subtracts 1 to get back
        // to the component's index.
        const uint32_t id = static_cast<uint32_t>(i) + 1;
        if (id > kMaxScanId) errors.tooManyScans(536);
        ScanHeader scan;
        scan.id = id;
        // The component counts in minutes and the header in seconds: 2.5 becomes 150. The lookup
        // in readScanType needs the unconverted minutes.
        scan.retentionTime = minutes[static_cast<std::size_t>(i)] * 60.0;
        scan.intensity = intensities[static_cast<std::size_t>(i)];
        readScanType(reader, minutes[static_cast<std::size_t>(i)], scan);
        // The tracker works from the scan type, so readScanType must have filled it before, and
        // scans must be passed in ascending id order as this loop does.
        scan.precursorId = tracker.precursorScanId(scan.scanType, id);
        table->push_back(scan);
    }
}

// Asks for the scan by its time, fills type and precursor in the header and, as a side effect,
// sets the object-wide flags behind getExperimentType.
void MassHunterIntf::readScanType(IDataReader* reader, double minutes, ScanHeader& scan) {
    const auto information =
        obtain<IScanInformation>([&](IScanInformation** out) { return reader->GetScanInformation(minutes, out); });
    const LONG level = longOf(&IScanInformation::GetMsLevel, information.get());
    const int32_t polarity = polarityOf(longOf(&IScanInformation::GetIonPolarity, information.get()));
    const LONG bits = longOf(&IScanInformation::GetScanTypes, information.get());
    // The level is limited to 16 bits instead of being cut: 70000 becomes 32767, where a plain
    // cast would give 4464.
    const int16_t msLevel = static_cast<int16_t>(std::clamp<LONG>(level, std::numeric_limits<int16_t>::min(),
                                                                  std::numeric_limits<int16_t>::max()));
    // The value is compared whole, so a combination such as 3 matches no case; the scan then keeps
    // its default type but still enters the table.
    switch (bits) {
        case 1:
            scan.scanType.assign(raxoScanClassMS, msLevel, polarity);
            m_hasSurveyScans = true;
            break;
        case 2:
            scan.scanType.assignSIM(msLevel, polarity);
            break;
        case 4:
            scan.scanType.assign(raxoScanClassZoom, msLevel, polarity);
            m_hasZoomScans = true;
            break;
        case 8:
        case 512:
        case 1024:
            // The scan class is the same as in case 1; only the level and the flag set here tell
            // the two apart.
            scan.scanType.assign(raxoScanClassMS, msLevel, polarity);
            m_hasMsMsScans = true;
            break;
        case 2048:
            scan.scanType.assignNL(msLevel, polarity);
            m_hasSurveyScans = true;
            break;
        case 4096:
            scan.scanType.assignNG(msLevel, polarity);
            m_hasSurveyScans = true;
            break;
        default:
            break;
    }
    // Only level 2 has its precursor read. Such a scan counts as MS/MS whatever its type value, so
    // value 1 at level 2 sets both the survey and the MS/MS flag.
    if (level != 2) return;
    const auto precursor =
        obtain<IPrecursor>([&](IPrecursor** out) { return information->GetPrecursor(bits, out); });
    SafeArrayHolder values;
    checkCom(precursor->GetPrecursorMz(values.put()));
    const std::vector<double> mz = values.read<double>(VT_R8);
    // Of several precursors the first is taken; an empty array leaves the header's default.
    if (!mz.empty()) scan.precursorMz = mz.front();
    m_hasMsMsScans = true;
}

int32_t MassHunterIntf::getSampleCount() {
    checkOpen();
    return m_sampleCount;
}

HeaderInfo MassHunterIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo header;
    try {
        const auto reader = dataReader();
        readHeader(reader.get(), header);
    } catch (const ComFailure& failure) {
        errors.headerFailed(ComErrorText(failure), 214);
    }
    return header;
}

void MassHunterIntf::readHeader(IDataReader* reader, HeaderInfo& header) {
    const auto file = obtain<IFileInformation>([&](IFileInformation** out) { return reader->GetFileInformation(out); });
    const auto whole = obtain<IScanInformation>([&](IScanInformation** out) { return file->GetScanInformation(out); });
    DATE acquired = 0.0;
    checkCom(file->GetAcquisitionTime(&acquired));
    header.emplace(0, sampleNameOf(m_path));
    header.emplace(3, ComDateToText(acquired, kDateFormat));
    const LONG modes = longOf(&IScanInformation::GetIonModes, whole.get());
    // Entries under key 8 carry their own title before the bar, which keeps this one
    // distinguishable from the device method below.
    header.emplace(8, L"Ionization Modes|" + ionisationName(modes));
    const LONG device = longOf(&IScanInformation::GetDeviceIndex, whole.get());
    BSTR method = nullptr;
    const HRESULT hr = file->GetDeviceMethod(device, &method);
    // The text is taken before the result is checked, so a string delivered by a failing call is
    // freed as well.
    const std::wstring methodText = takeBstr(method);
    checkCom(hr);
    header.emplace(8, L"Device Method|" + methodText);
}

bool MassHunterIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool MassHunterIntf::isCentroided() {
    checkFullyOpen();
    return m_centroided;
}

int32_t MassHunterIntf::getExperimentType() {
    checkFullyOpen();
    return experimentType(m_scanCount, m_hasSurveyScans, m_hasZoomScans, m_hasMsMsScans);
}

int32_t MassHunterIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleStandard;
}

void MassHunterIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    checkFullyOpen();
    // On a miss the spectrum is read for its side effect alone: readSpectrum stores the info, and
    // the points are dropped. The second lookup must then succeed.
    if (m_rawSpecInfo.Find(scanId, info)) return;
    getRawSpectrum(scanId, EventSocketPtr());
    if (!m_rawSpecInfo.Find(scanId, info)) errors.assertion(L"Raw spec info missing", 302);
}

DsSpectrumPtr MassHunterIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkFullyOpen();
    DsSpectrumPtr spectrum(new DsSpectrum());
    try {
        readSpectrum(scanId, events, *spectrum);
    } catch (const ComFailure& failure) {
        errors.spectrumFailed(scanId, ComErrorText(failure), 376);
    }
    return spectrum;
}

// The results of the two array calls are not examined: what they deliver must be arrays of
// the right type, which the holder checks.
void MassHunterIntf::readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum& spectrum) {
    const auto reader = dataReader();
    const LONG index = static_cast<LONG>(static_cast<int64_t>(scanId) - 1);
    const auto object = obtain<ISpectrum>([&](ISpectrum** out) { return reader->GetSpectrum(index, 0, 0, out); });
    SafeArrayHolder mzArray;
    SafeArrayHolder intensityArray;
    object->GetMz(mzArray.put());
    object->GetIntensities(intensityArray.put());
    const std::vector<double> mz = mzArray.read<double>(VT_R8);
    const std::vector<float> intensities = intensityArray.read<float>(VT_R4);
    if (mz.size() != intensities.size()) errors.assertion(L"Array size mismatch", 333);
    // The cap concerns the count in the log and the cached info; the points themselves are all
    // copied.
    const int32_t pointCount = static_cast<int32_t>(std::min<std::size_t>(mz.size(), std::numeric_limits<int32_t>::max()));
    sendLogEvent(events, PAL::LogEvent::kDebug3,
                 PAL::Message(0x4C030004).arg(static_cast<int>(pointCount)).arg(static_cast<unsigned int>(scanId)));
    spectrum.points->reserve(mz.size());
    for (std::size_t i = 0; i < mz.size(); ++i) spectrum.points->push_back(DsPoint{mz[i], intensities[i]});
    if (m_centroided) {
        spectrum.formatCode = 0;
    } else {
        spectrum.formatCode = 2;
        spectrum.profileState = 0;
    }
    RawSpecInfo info;
    info.pointCount = pointCount;
    info.centroided = m_centroided;
    // Stored after the points are complete, so a read that failed leaves no info behind.
    m_rawSpecInfo.Insert(scanId, info);
}

void MassHunterIntf::checkOpen() const {
    if (m_path.empty()) errors.notOpen(457);
}

// The path is tested first, then the browse state; both refusals are reported as not open.
void MassHunterIntf::checkFullyOpen() const {
    checkOpen();
    if (m_browseOnly) errors.notOpen(469);
}

}  // namespace raxoeng
