/*
 * Reads one data file through a COM component and turns its arrays and texts into a scan table,
 * header entries and spectra. Opening creates the component and puts it into m_registration, from
 * which later operations fetch the interface through dataSource(). COM failures travel as
 * ComFailure up to the method that started the work, which reports them as an error of the
 * plug-in. A browse open serves only the sample count, the header and the completeness query; the
 * other queries need a full open. Building the scan table also collects the scan count and level
 * flags that the experiment type is worked out from.
 */
#include "lcmssolution_intf.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "com_call.h"
#include "com_global_interface_table.h"
#include "error_source.h"
#include "pal/progress.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_holder.h"
#include "registered_interface.h"
#include "safe_array_holder.h"

namespace raxoeng {
namespace {

using lcmssolution::LcmsDataSource;

const component::ErrorSource errors("lcmssolution_intf");
const wchar_t* const kDateFormat = L"%Y-%m-%d %H:%M:%S";

// The 32-bit integers of an array variant, which must hold at least `needed` of them; any
// other content, or fewer elements, is a failed call with E_INVALIDARG.
std::vector<int32_t> integersOf(VARIANT& value, int64_t needed) {
    const SafeArrayHolder array(value);
    std::vector<int32_t> values = array.read<int32_t>(VT_I4);
    // Extra elements are accepted, because the callers index only below the count they asked for.
    if (static_cast<int64_t>(values.size()) < needed) throwComFailure(E_INVALIDARG);
    return values;
}

// Frees the texts of the file properties, also when the call failed half-way.
struct PropertyTexts {
    // The null start values matter: SysFreeString accepts null, so texts that a failed call never
    // filled are harmless in the destructor.
    BSTR operatorName = nullptr, modifiedBy = nullptr, sampleName = nullptr, sampleId = nullptr, trayName = nullptr,
         vialNumber = nullptr, comment = nullptr;
    ~PropertyTexts() {
        for (BSTR text : {operatorName, modifiedBy, sampleName, sampleId, trayName, vialNumber, comment})
            SysFreeString(text);
    }
};

// A null BSTR counts as an empty text by COM convention. The length comes from the BSTR itself, so
// a zero character inside the text does not cut it short.
std::wstring textOf(BSTR text) { return text == nullptr ? std::wstring() : std::wstring(text, SysStringLen(text)); }

}  // namespace

LcmsSolutionIntf::LcmsSolutionIntf() : m_registration(lcmssolution::kIidLcmsDataSource, &ComGlobalInterfaceTable::obtain) {}

// Closing the file and revoking the registration are both tried; a failure of either
// changes nothing of the other.
LcmsSolutionIntf::~LcmsSolutionIntf() {
    if (m_opened)
        component::closeAndRevoke<LcmsDataSource>(m_registration, [](LcmsDataSource* source) { source->CloseFile(); });
    // Stands outside the condition, so it also runs for an object that never got as far as an open
    // file.
    m_registration.revoke();
}

// One scan is classed by its own level, with MS tested first; several scans are classed by which
// levels occur. For example, 200 scans with both flags give LCMSMS, and with hasMs alone
// MultipleMS. Scans of level 3 and above set neither flag in readScans(), so a file holding
// nothing else is Unknown.
int32_t LcmsSolutionIntf::experimentType(int32_t scanCount, bool hasMs, bool hasMsMs) {
    if (scanCount <= 0) return raxoExperimentTypeUnknown;
    if (scanCount == 1) {
        if (hasMs) return raxoExperimentTypeMS;
        return hasMsMs ? raxoExperimentTypeMSMS : raxoExperimentTypeUnknown;
    }
    if (hasMs) return hasMsMs ? raxoExperimentTypeLCMSMS : raxoExperimentTypeMultipleMS;
    return hasMsMs ? raxoExperimentTypeMultipleMSMS : raxoExperimentTypeUnknown;
}

void LcmsSolutionIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr&) {
    openFile(path, sample, true);
}

ScanTable LcmsSolutionIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                                 const EventSocketPtr& events, const ProgressPtr& progress) {
    // Any filter flag is refused before the file is touched.
    if (params.flags != 0) errors.filtersRefused(87);
    openFile(path, sample, false);
    return buildScanTable(events, progress);
}

// The browse state changes only once the object is known not to be open, so a refused
// second open leaves an open object as it was.
void LcmsSolutionIntf::openFile(const std::wstring& path, int32_t sample, bool browseOnly) {
    if (sample != 1) errors.noSuchSample(346);
    if (m_opened) errors.alreadyOpen(351);
    m_browseOnly = browseOnly;
    try {
        const auto source = component::createComponent<LcmsDataSource>(lcmssolution::kClsidLcmsData, CLSCTX_ALL);
        BSTR pathText = com::allocBstr(path);
        const HRESULT hr = source->OpenFile(pathText);
        // The path text is freed before the result is checked, because checkCom leaves by an
        // exception on failure and the text would then leak.
        SysFreeString(pathText);
        checkCom(hr);
        checkCom(m_registration.attach(static_cast<IUnknown*>(source.get())));
    } catch (const ComFailure& failure) {
        errors.openFailed(path, ComErrorText(failure), 374);
    }
    // Set only after both the file open and the registration have succeeded; until then
    // checkOpen() goes on refusing calls and the destructor does not try to close a file.
    m_opened = true;
    m_path = path;
}

// Fetches the interface anew for each operation. The global interface table gives out a pointer
// that suits the calling apartment, so the result should stay local to the operation and not be
// kept in a member.
com::ComPtr<LcmsDataSource> LcmsSolutionIntf::dataSource() {
    return component::registeredInterface<LcmsDataSource>(m_registration);
}

ScanTable LcmsSolutionIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    checkFullyOpen();
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
    ScanTable table(new std::vector<ScanHeader>());
    try {
        const auto source = dataSource();
        readScans(source.get(), table, progress);
    } catch (const ComFailure& failure) {
        errors.scanTableFailed(ComErrorText(failure), 585);
    }
    // Assigned last, so a failed build leaves the count at 0 and getExperimentType() answers
    // Unknown.
    m_scanCount = static_cast<int32_t>(table->size());
    return table;
}

// The scan count sizes nothing until all five arrays prove to hold that many elements.
void LcmsSolutionIntf::readScans(LcmsDataSource* source, ScanTable& table, const ProgressPtr& progress) {
    LONG n = 0;
    checkCom(source->GetScanCount(&n));
    com::VariantHolder timeValues, ticValues, eventValues, precursorValues, levelValues;
    LONG elements = 0;
    checkCom(source->GetScanArrays(timeValues.get(), ticValues.get(), eventValues.get(), precursorValues.get(),
                                   levelValues.get(), &elements));
    if (elements != n) errors.assertion(L"TIC count mismatch", 438);
    // Two equal negative counts pass the comparison above, and a negative n would also pass the
    // length test in integersOf() and then become a huge size in reserve().
    if (n < 0) throwComFailure(E_INVALIDARG);
    const std::vector<int32_t> times = integersOf(*timeValues, n);
    const std::vector<int32_t> tics = integersOf(*ticValues, n);
    const std::vector<int32_t> eventWords = integersOf(*eventValues, n);
    const std::vector<int32_t> precursors = integersOf(*precursorValues, n);
    const std::vector<int32_t> levels = integersOf(*levelValues, n);
    table->reserve(static_cast<std::size_t>(n));
    const ProgressPtr node(new PAL::Progress(progress, static_cast<uint32_t>(n), 1));
    for (LONG j = 1; j <= n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j - 1);
        ScanHeader scan;
        scan.id = static_cast<uint32_t>(j);
        if (scan.id > kMaxScanId) errors.tooManyScans(494);
        // Milliseconds become seconds: 1500 gives 1.5.
        scan.retentionTime = times[i] * 0.001;
        scan.intensity = tics[i];
        // The word is taken as unsigned so that the shifts below bring in no sign bits. Its third
        // byte decides whether the level array counts, and its two low bytes go into the label:
        // 0x00010203 has third byte 1, so the level is read from the array, and the label gets 3
        // and then 2.
        const uint32_t word = static_cast<uint32_t>(eventWords[i]);
        if (((word >> 16) & 0xFF) != 0) {
            // Only the low byte holds the level, so the higher bits are masked off before the
            // value is narrowed.
            const int16_t level = static_cast<int16_t>(static_cast<uint32_t>(levels[i]) & 0xFF);
            scan.scanType.assign(raxoScanClassMS, level, raxoIonPolarityPos);
            if (level == 1) {
                m_hasMs = true;
            } else {
                // Level 3 and above still get a precursor m/z but leave both flags alone.
                if (level == 2) m_hasMsMs = true;
                // The component stores m/z times 10000, so 5001234 becomes 500.1234.
                scan.precursorMz = precursors[i] * 0.0001;
            }
        } else {
            // With a zero third byte the scan is taken as MS level 1, and its entries in the level
            // and precursor arrays are ignored.
            scan.scanType.assign(raxoScanClassMS, 1, raxoIonPolarityPos);
            m_hasMs = true;
        }
        scan.label.kind = 2;
        scan.label.es = ScanLabelRec::EventSegment{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>((word >> 8) & 0xFF)};
        table->push_back(scan);
        node->step(1);
    }
    // Linking scans to precursors needs both levels, so without one of them the precursor ids keep
    // their initial value. It runs as a second pass because the flags are final only after the
    // last scan.
    if (!m_hasMs || !m_hasMsMs) return;
    PrecursorTracker tracker;
    for (ScanHeader& scan : *table) scan.precursorId = tracker.precursorScanId(scan.scanType, scan.id);
}

int32_t LcmsSolutionIntf::getSampleCount() {
    checkOpen();
    return 1;
}

HeaderInfo LcmsSolutionIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo header;
    try {
        const auto source = dataSource();
        readHeader(source.get(), header);
    } catch (const ComFailure& failure) {
        errors.headerFailed(ComErrorText(failure), 197);
    }
    return header;
}

void LcmsSolutionIntf::readHeader(LcmsDataSource* source, HeaderInfo& header) {
    PropertyTexts texts;
    DATE created = 0.0;
    DATE modified = 0.0;
    checkCom(source->GetFileProperties(nullptr, &created, &texts.operatorName, &modified, &texts.modifiedBy,
                                       &texts.sampleName, &texts.sampleId, &texts.trayName, &texts.vialNumber));
    LONG unused = 0;
    checkCom(source->GetFileComment(nullptr, &unused, &texts.comment));
    header.emplace(0, textOf(texts.sampleName));
    header.emplace(1, textOf(texts.sampleId));
    header.emplace(3, ComDateToText(created, kDateFormat));
    header.emplace(4, textOf(texts.operatorName));
    // Key 8 is used for four entries, so each text carries its own caption before a "|" to tell
    // them apart.
    header.emplace(8, L"Last Modified Date|" + ComDateToText(modified, kDateFormat));
    header.emplace(8, L"Last Modified By|" + textOf(texts.modifiedBy));
    header.emplace(8, L"Tray Name|" + textOf(texts.trayName));
    header.emplace(8, L"Vial Number|" + textOf(texts.vialNumber));
    header.emplace(2, textOf(texts.comment));
}

bool LcmsSolutionIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool LcmsSolutionIntf::isCentroided() {
    checkFullyOpen();
    return m_centroided;
}

int32_t LcmsSolutionIntf::getExperimentType() {
    checkFullyOpen();
    return experimentType(m_scanCount, m_hasMs, m_hasMsMs);
}

int32_t LcmsSolutionIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleStandard;
}

void LcmsSolutionIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    checkFullyOpen();
    // A scan asked for before is answered from the cache without a call to the component.
    if (m_pointCounts.Find(scanId, info)) return;
    try {
        const auto source = dataSource();
        LONG count = 0;
        checkCom(source->GetPointCount(static_cast<LONG>(scanId), &count, 1));
        if (count < 0) errors.assertion(L"raw_num_pts < 0", 669);
        RawSpecInfo entry;
        entry.pointCount = count;
        entry.centroided = false;
        m_pointCounts.Insert(scanId, entry);
    } catch (const ComFailure& failure) {
        errors.spectrumFailed(scanId, ComErrorText(failure), 299);
    }
    // The fresh entry is read back through the cache, so first and repeated requests fill info in
    // the same way.
    if (!m_pointCounts.Find(scanId, info)) errors.assertion(L"Raw spec info missing", 306);
}

DsSpectrumPtr LcmsSolutionIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkFullyOpen();
    DsSpectrumPtr spectrum(new DsSpectrum());
    try {
        readSpectrum(scanId, events, *spectrum);
    } catch (const ComFailure& failure) {
        errors.spectrumFailed(scanId, ComErrorText(failure), 660);
    }
    return spectrum;
}

// The point count sizes nothing until both arrays prove to hold that many points.
void LcmsSolutionIntf::readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum& spectrum) {
    const auto source = dataSource();
    com::VariantHolder mzValues;
    com::VariantHolder intensityValues;
    LONG count = 0;
    checkCom(source->GetSpectrumArrays(static_cast<LONG>(scanId), mzValues.get(), intensityValues.get(), &count, 0));
    // Needed before the arrays are read: a negative count would pass the length test in
    // integersOf() and turn into a huge size in the casts below.
    if (count < 0) errors.assertion(L"raw_num_pts < 0", 613);
    const std::vector<int32_t> mz = integersOf(*mzValues, count);
    const std::vector<int32_t> intensities = integersOf(*intensityValues, count);
    DsPointVector& points = *spectrum.points;
    points.reserve(static_cast<std::size_t>(count));
    // Only the m/z values are scaled, 5001234 to 500.1234; intensities are taken over as they are.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        points.push_back(DsPoint{mz[i] * 0.0001, static_cast<double>(intensities[i])});
    spectrum.formatCode = 2;
    spectrum.profileState = 0;
    sendLogEvent(events, PAL::LogEvent::kDebug3,
                 PAL::Message(0x4C030004).arg(static_cast<int>(count)).arg(static_cast<unsigned int>(scanId)));
}

void LcmsSolutionIntf::checkOpen() const {
    if (!m_opened) errors.notOpen(384);
}

// An object opened for browsing has no scan table, so it gets the same kind of error as one that
// is not open. Methods that use scans call this check, the others checkOpen().
void LcmsSolutionIntf::checkFullyOpen() const {
    checkOpen();
    if (m_browseOnly) errors.notOpen(396);
}

}  // namespace raxoeng
