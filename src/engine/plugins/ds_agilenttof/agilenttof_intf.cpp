/*
 * Reads one sample of an Agilent TOF file through a COM component that arranges its data by
 * period, experiment and cycle. Opening checks the file type, opens the file and registers the
 * interface in m_data, from which later calls fetch it. A full open then makes one scan of each
 * cycle, sorts the scans and numbers them in that order. Numbering also fills m_scanLocations, the
 * way back from a scan id to period, cycle and experiment that readSpectrum depends on. An object
 * opened for browsing answers for its sample count and header but refuses scan and spectrum calls.
 */
#include "agilenttof_intf.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "com_call.h"
#include "com_global_interface_table.h"
#include "error_source.h"
#include "pal/app_error.h"
#include "pal/progress.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/runtime.h"
#include "registered_interface.h"
#include "safe_array_holder.h"

namespace raxoeng {
namespace {

using agilenttof::ITofData;

const component::ErrorSource errors("agilenttof_intf");
const char* const kHeaderSource = "engine/plugins/ds_agilenttof/agilenttof_intf";
// The HRESULT form of the Win32 error ERROR_INVALID_DATA (13). The cast is needed because the
// literal exceeds the range of a signed 32-bit value.
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000D);
const wchar_t* const kDateFormat = L"%Y-%m-%d %H:%M:%S";

// A count from the component; a negative one is invalid data.
LONG checkedCount(LONG count) {
    if (count < 0) throwComFailure(kInvalidData);
    return count;
}

// Serves the log message in openRaw alone; an unlisted type gets a text here and is refused there.
const wchar_t* makerName(LONG type) {
    if (type == agilenttof::kFileTypeMdsSciex) return L"MDS-SCIEX";
    if (type == agilenttof::kFileTypeAgilent) return L"Agilent";
    return L"Unknown";
}

// Takes the texts of a sample record (each freed here, also when the call failed half-way).
struct SampleTexts {
    explicit SampleTexts(agilenttof::SampleInfo& info)
        : name(takeBstr(info.sampleName)),
          id(takeBstr(info.sampleId)),
          comment(takeBstr(info.comment)),
          method(takeBstr(info.acquisitionMethod)),
          process(takeBstr(info.processMethod)) {}
    std::wstring name, id, comment, method, process;
};

// The name/value records of the parameter array: a two-dimensional array of BSTRs, two
// fields per record.
void addParameters(SAFEARRAY* array, HeaderInfo& header) {
    // The dimension count is checked first because the index pairs below have exactly two entries,
    // one for each dimension.
    if (array == nullptr || SafeArrayGetDim(array) != 2) throwComFailure(E_INVALIDARG);
    VARTYPE type = VT_EMPTY;
    // SafeArrayGetElement writes an element of the array's own type into the target, so anything
    // but strings must be refused before a BSTR variable is handed to it.
    if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_BSTR) throwComFailure(E_INVALIDARG);
    LONG fieldLower = 0, fieldUpper = -1, recordLower = 0, recordUpper = -1;
    // Automation arrays number their dimensions from 1: dimension 1 is the field (name or value),
    // dimension 2 the record.
    checkCom(SafeArrayGetLBound(array, 1, &fieldLower));
    checkCom(SafeArrayGetUBound(array, 1, &fieldUpper));
    checkCom(SafeArrayGetLBound(array, 2, &recordLower));
    checkCom(SafeArrayGetUBound(array, 2, &recordUpper));
    // Computed in 64 bits, since the difference of two extreme bounds would overflow a LONG.
    // Bounds 0 and 1 give the required 2; further fields are tolerated and ignored.
    if (static_cast<int64_t>(fieldUpper) - fieldLower + 1 < 2) throwComFailure(E_INVALIDARG);
    // The 64-bit counter lets the loop end even if the upper bound is the largest LONG. An empty
    // dimension, such as 0 to -1, adds nothing.
    for (int64_t record = recordLower; record <= recordUpper; ++record) {
        LONG nameIndex[2] = {fieldLower, static_cast<LONG>(record)};
        LONG valueIndex[2] = {fieldLower + 1, static_cast<LONG>(record)};
        BSTR name = nullptr;
        BSTR value = nullptr;
        checkCom(SafeArrayGetElement(array, nameIndex, &name));
        // SafeArrayGetElement hands out a copy that the caller frees. The name is taken before the
        // value is fetched, so a failure there does not leak it.
        const std::wstring nameText = takeBstr(name);
        checkCom(SafeArrayGetElement(array, valueIndex, &value));
        header.emplace(8, nameText + L"|" + takeBstr(value));
    }
}

}  // namespace

// The component is not created until openRaw, so constructing the object does not depend on its
// presence.
AgilentTofDataSourceIntf::AgilentTofDataSourceIntf()
    : m_data(agilenttof::kIidTofData, &ComGlobalInterfaceTable::obtain) {}

AgilentTofDataSourceIntf::~AgilentTofDataSourceIntf() {
    closeQuietly();
}

// Closing the file and revoking the registration are both tried; a failure of either
// changes nothing of the other. The object is closed afterwards.
void AgilentTofDataSourceIntf::closeQuietly() {
    // A non-empty path means that openRaw ran to its end, so there is a file to close.
    if (!m_dataPath.empty()) {
        com::ComPtr<ITofData> data;
        // A lookup that fails is passed over without throwing, because this also runs in the
        // destructor and while open handles another exception.
        if (SUCCEEDED(m_data.copyTo(data.putVoid())) && data) data->CloseFile();
        data.reset();
    }
    m_data.revoke();
    // With the path empty the object counts as closed again, and openRaw accepts a new file.
    m_dataPath.clear();
    m_scanLocations.clear();
    m_sampleCount = 0;
}

void AgilentTofDataSourceIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    openRaw(path, sample, true, events);
}

ScanTable AgilentTofDataSourceIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                                         const EventSocketPtr& events, const ProgressPtr& progress) {
    if (params.flags != 0) errors.filtersRefused(80);
    // Stays outside the try: openRaw closes the file itself when it fails. It would also refuse an
    // object that is already open, whose file must not be closed by the handler below.
    openRaw(path, sample, false, events);
    try {
        return buildScanTable(events, progress);
    } catch (...) {
        // The component's file is not kept open for an object whose open failed.
        closeQuietly();
        throw;
    }
}

// The browse state changes only once the object is known not to be open, so a refused
// second open leaves an open object as it was.
void AgilentTofDataSourceIntf::openRaw(const std::wstring& path, int32_t sample, bool browseOnly,
                                       const EventSocketPtr& events) {
    if (!m_dataPath.empty()) errors.alreadyOpen(347);
    m_browseOnly = browseOnly;
    try {
        com::ComPtr<IUnknown> unknown;
        // The object is created by its IUnknown and then queried for the data interface; failure
        // of either step is reported as E_NOINTERFACE.
        if (FAILED(CoCreateInstance(agilenttof::kClsidTofData, nullptr, CLSCTX_SERVER, IID_IUnknown,
                                    unknown.putVoid())))
            throwComFailure(E_NOINTERFACE);
        // An in-process object of this COM layer is running once it exists.
        auto data = com::ComPtr<ITofData>::queryFrom(unknown.get());
        unknown.reset();
        if (!data) throwComFailure(E_NOINTERFACE);
        com::BstrHolder pathText(path);
        LONG type = 0;
        // The type is asked for before OpenFile, so a file of another maker is refused without
        // being opened.
        checkCom(data->GetFileType(pathText.get(), &type));
        // Logged ahead of the check, so the log also shows the type of a refused file.
        sendLogEvent(events, PAL::LogEvent::kDebug1,
                     PAL::Message(0x4C033E80).arg(static_cast<int>(type)).arg(makerName(type)));
        if (type != agilenttof::kFileTypeAgilent)
            errors.openFailed(path, L"File type is not Agilent TOF", 396);
        checkCom(data->OpenFile(pathText.get()));
        // The inner try begins only once the file is open, because its handler closes it.
        try {
            LONG samples = 0;
            checkCom(data->GetSampleCount(&samples));
            m_sampleCount = checkedCount(samples);
            // Callers count samples from 1, the component from 0: of 3 samples, number 3 becomes
            // index 2. A file with 0 samples refuses any number.
            if (sample < 1 || sample > m_sampleCount) errors.noSuchSample(412);
            m_sampleIndex = sample - 1;
            // Registration is inside the inner try, so its failure closes the file too.
            checkCom(m_data.attach(static_cast<IUnknown*>(data.get())));
        } catch (...) {
            // The file the component opened is closed again; the refusal is what is reported.
            data->CloseFile();
            m_sampleCount = 0;
            // A COM failure passed on from here still reaches the outer handler, which adds the
            // path to the report.
            throw;
        }
    } catch (const ComFailure& failure) {
        errors.openFailed(path, ComErrorText(failure), 433);
    }
    // Set last: checkOpen and closeQuietly read a non-empty path as an open, registered file.
    m_dataPath = path;
}

com::ComPtr<ITofData> AgilentTofDataSourceIntf::dataInterface() {
    return component::registeredInterface<ITofData>(m_data);
}

ScanTable AgilentTofDataSourceIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    checkScansReadable();
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
    ScanTable table(new std::vector<ScanHeader>());
    try {
        const auto data = dataInterface();
        LONG periods = 0;
        checkCom(data->GetPeriodCount(m_sampleIndex, &periods));
        checkedCount(periods);
        // The progress total must be known before the first scan is read, hence a separate pass
        // over the counts.
        const int64_t total = countCycles(data.get(), periods, events);
        // The progress node takes 32 bits, so a larger total is capped instead of wrapping to a
        // small one.
        const uint32_t steps = static_cast<uint32_t>(std::min<int64_t>(total, std::numeric_limits<uint32_t>::max()));
        const ProgressPtr node(new PAL::Progress(progress, steps, 1));
        for (LONG period = 0; period < periods; ++period) {
            sendLogEvent(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C033E82).arg(static_cast<int>(period)));
            LONG experiments = 0;
            checkCom(data->GetExperimentCount(m_sampleIndex, period, &experiments));
            checkedCount(experiments);
            for (LONG experiment = 0; experiment < experiments; ++experiment)
                readExperiment(data.get(), period, experiment, table, events, node);
        }
    } catch (const ComFailure& failure) {
        errors.scanTableFailed(ComErrorText(failure), 644);
    }
    // Scans arrive experiment by experiment, so the table is still in blocks here. The stable sort
    // merges them, and scans that compare equal keep their reading order. It has to precede
    // numbering, because an id is the position in the sorted table.
    std::stable_sort(table->begin(), table->end(), ScanHeaderEarlier);
    numberScans(table);
    return table;
}

// The first pass: the cycles of every experiment, summed only for the progress total; the
// scan list grows from the arrays actually delivered, never from these counts.
int64_t AgilentTofDataSourceIntf::countCycles(ITofData* data, LONG periods, const EventSocketPtr& events) {
    // Summed in 64 bits, as the counts of several experiments together can exceed a LONG.
    int64_t total = 0;
    for (LONG period = 0; period < periods; ++period) {
        LONG experiments = 0;
        checkCom(data->GetExperimentCount(m_sampleIndex, period, &experiments));
        checkedCount(experiments);
        for (LONG experiment = 0; experiment < experiments; ++experiment) {
            LONG cycles = 0;
            checkCom(data->GetCycleCount(m_sampleIndex, period, experiment, &cycles));
            checkedCount(cycles);
            sendLogEvent(events, PAL::LogEvent::kDebug1,
                         PAL::Message(0x4C033E81)
                             .arg(static_cast<int>(period))
                             .arg(static_cast<int>(experiment))
                             .arg(static_cast<int>(cycles)));
            total += cycles;
        }
    }
    return total;
}

void AgilentTofDataSourceIntf::readExperiment(ITofData* data, LONG period, LONG experiment, ScanTable& table,
                                              const EventSocketPtr& events, const ProgressPtr& node) {
    // Cleared first, so a record the component leaves unfilled has scan type 0 and is refused
    // below.
    agilenttof::ExperimentInfo info{};
    checkCom(data->GetExperimentInfo(m_sampleIndex, period, experiment, &info));
    sendLogEvent(events, PAL::LogEvent::kDebug1,
                 PAL::Message(0x4C033E83)
                     .arg(static_cast<int>(experiment))
                     .arg(static_cast<int>(info.scanType))
                     .arg(static_cast<int>(info.dataFormat))
                     .arg(static_cast<int>(info.polarity)));
    // One experiment of another type fails the whole scan table; it is not skipped.
    if (info.scanType != agilenttof::kTofScanType) errors.assertion(L"Wrong scan type", 541);
    // One centroided experiment sets the flag for the whole object, and readSpectrum labels
    // spectra by that flag, not by experiment.
    if (info.dataFormat == agilenttof::kCentroidedFormat) m_centroided = true;
    const int32_t polarity = info.polarity == 0 ? raxoIonPolarityPos
                             : info.polarity == 1 ? raxoIonPolarityNeg
                                                  : raxoIonPolarityUnknown;
    SafeArrayHolder timeArray;
    SafeArrayHolder ticArray;
    double start = 0.0;
    LONG unused = 0;
    checkCom(data->GetChromatogram(m_sampleIndex, period, experiment, &start, timeArray.put(), ticArray.put(), &unused));
    const std::vector<double> times = timeArray.read<double>(VT_R8);
    const std::vector<double> tics = ticArray.read<double>(VT_R8);
    if (times.size() != tics.size()) errors.assertion(L"Array size mismatch", 578);
    LONG cycles = 0;
    checkCom(data->GetCycleCount(m_sampleIndex, period, experiment, &cycles));
    // Count and array length must agree exactly, since the loop below indexes both arrays by
    // cycle. The negative test guards the cast to an unsigned size.
    if (cycles < 0 || static_cast<std::size_t>(cycles) != times.size())
        errors.assertion(L"TIC and cycle count mismatch", 583);
    // The loop index serves both as array position and as the cycle number later given to
    // GetSpectrum; the two agree only if the array starts at 0. An empty array has no cycle to
    // misplace.
    if (!times.empty() && timeArray.lowerBound() != 0) errors.assertion(L"Unexpected lower bound", 585);
    table->reserve(table->size() + times.size());
    for (LONG cycle = 0; cycle < cycles; ++cycle) {
        ScanHeader scan;
        // The id is provisional; numberScans gives the real one after sorting.
        scan.id = kUnknownScanId;
        scan.scanType.assign(raxoScanClassMS, 1, polarity);
        scan.label.kind = 0;
        // The label carries the cycle's origin through the sort, and numberScans reads it back
        // from there.
        scan.label.pce = ScanLabelRec::PeriodCycleExperiment{period, cycle, experiment};
        // The component delivers seconds here, so no conversion is needed.
        scan.retentionTime = times[static_cast<std::size_t>(cycle)];
        scan.intensity = tics[static_cast<std::size_t>(cycle)];
        table->push_back(scan);
        // One step per cycle, matching the unit in which countCycles built the total.
        node->step(1);
    }
}

void AgilentTofDataSourceIntf::numberScans(ScanTable& table) {
    m_scanLocations.clear();
    m_scanLocations.reserve(table->size());
    uint64_t id = 0;
    for (ScanHeader& scan : *table) {
        // The counter is 64 bits wide and tested before the cast, so it cannot wrap past the
        // limit. The first scan gets id 1.
        if (++id > kMaxScanId) errors.tooManyScans(625);
        scan.id = static_cast<uint32_t>(id);
        // Appended in table order, so the location of id n is element n - 1, as scanLocation
        // expects.
        m_scanLocations.push_back(ScanLocation{scan.label.pce.period, scan.label.pce.cycle, scan.label.pce.experiment});
    }
}

int32_t AgilentTofDataSourceIntf::getSampleCount() {
    checkOpen();
    return m_sampleCount;
}

HeaderInfo AgilentTofDataSourceIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo header;
    try {
        const auto data = dataInterface();
        readHeader(data.get(), header);
    } catch (const ComFailure& failure) {
        errors.headerFailed(ComErrorText(failure), 171);
    }
    return header;
}

void AgilentTofDataSourceIntf::readHeader(ITofData* data, HeaderInfo& header) {
    agilenttof::SampleInfo info{};
    const HRESULT infoResult = data->GetSampleInfo(m_sampleIndex, &info);
    // The texts are taken before the result is checked, so strings from a call that failed
    // half-way are freed too. The cleared record makes fields the component did not set null
    // pointers.
    const SampleTexts texts(info);
    checkCom(infoResult);
    header.emplace(0, texts.name);
    header.emplace(1, texts.id);
    header.emplace(2, texts.comment);
    header.emplace(3, TimeToText(static_cast<std::time_t>(static_cast<int64_t>(info.acquisitionTime)), kDateFormat));
    header.emplace(7, texts.method);
    header.emplace(8, L"Process Method|" + texts.process);
    BSTR source = nullptr;
    const HRESULT sourceResult = data->GetIonSource(m_sampleIndex, &source);
    // Taken before the check for the same reason: checkCom may throw, and the string would be
    // lost.
    const std::wstring sourceText = takeBstr(source);
    checkCom(sourceResult);
    header.emplace(8, L"Ion Source|" + sourceText);
    SafeArrayHolder parameters;
    com::BstrHolder noName(L"");
    LONG unused = 0;
    checkCom(data->GetParameters(m_sampleIndex, noName.get(), parameters.put(), &unused));
    // The holder still owns the array here, so a malformed one that makes addParameters throw is
    // released all the same.
    addParameters(parameters.get(), header);
}

bool AgilentTofDataSourceIntf::isDataAcquisitionComplete() {
    checkOpen();
    return true;
}

bool AgilentTofDataSourceIntf::isCentroided() {
    checkScansReadable();
    return m_centroided;
}

int32_t AgilentTofDataSourceIntf::getExperimentType() {
    checkScansReadable();
    // Each scan is assigned MS level 1, so the count alone decides: 0 or 1 scan gives
    // raxoExperimentTypeMS, 2 or more the multiple type.
    return m_scanLocations.size() > 1 ? raxoExperimentTypeMultipleMS : raxoExperimentTypeMS;
}

int32_t AgilentTofDataSourceIntf::getTICStyle() {
    checkScansReadable();
    return raxoTICStyleStandard;
}

void AgilentTofDataSourceIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    checkScansReadable();
    if (m_rawSpecInfos.Find(scanId, info)) return;
    // Called for its side effect: readSpectrum stores the info under this id, and the returned
    // points are discarded.
    getRawSpectrum(scanId, EventSocketPtr());
    if (!m_rawSpecInfos.Find(scanId, info)) errors.assertion(L"Raw spec info missing", 238);
}

DsSpectrumPtr AgilentTofDataSourceIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkScansReadable();
    DsSpectrumPtr spectrum(new DsSpectrum());
    try {
        readSpectrum(scanId, events, *spectrum);
    } catch (const ComFailure& failure) {
        errors.spectrumFailed(scanId, ComErrorText(failure), 300);
    }
    return spectrum;
}

void AgilentTofDataSourceIntf::readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum& spectrum) {
    // Resolved first, so an id outside the table is refused before the component is asked. The
    // reference stays valid because nothing here changes m_scanLocations.
    const ScanLocation& location = scanLocation(scanId);
    const auto data = dataInterface();
    SafeArrayHolder mzArray;
    SafeArrayHolder intensityArray;
    // The component takes the cycle as a pointer to double; a local copy keeps the stored location
    // out of its reach.
    double cycle = location.cycle;
    LONG unused = 0;
    checkCom(data->GetSpectrum(m_sampleIndex, location.period, location.experiment, &cycle, mzArray.put(),
                               intensityArray.put(), &unused));
    const std::vector<double> mz = mzArray.read<double>(VT_R8);
    const std::vector<double> intensity = intensityArray.read<double>(VT_R8);
    if (mz.size() != intensity.size()) errors.assertion(L"Array size mismatch", 276);
    sendLogEvent(events, PAL::LogEvent::kDebug3,
                 PAL::Message(0x4C030004).arg(static_cast<unsigned int>(mz.size())).arg(static_cast<unsigned int>(scanId)));
    spectrum.points->reserve(mz.size());
    for (std::size_t i = 0; i < mz.size(); ++i) spectrum.points->push_back(DsPoint{mz[i], intensity[i]});
    if (m_centroided) {
        spectrum.formatCode = 0;
    } else {
        spectrum.formatCode = 2;
        // A profile spectrum without points gets state 0, one with points 1; centroided spectra
        // leave the field at its default.
        spectrum.profileState = mz.empty() ? 0 : 1;
    }
    RawSpecInfo info;
    info.pointCount = static_cast<int32_t>(std::min<std::size_t>(mz.size(), std::numeric_limits<int32_t>::max()));
    info.centroided = m_centroided;
    // Reached only after both arrays were read and matched, so a failed read leaves no cached
    // info.
    m_rawSpecInfos.Insert(scanId, info);
}

const AgilentTofDataSourceIntf::ScanLocation& AgilentTofDataSourceIntf::scanLocation(uint32_t scanId) const {
    // Valid ids run from 1 to the number of scans: with 10 scans, id 10 is element 9. Zero needs
    // its own test, since 0 - 1 wraps to the largest unsigned value.
    if (scanId == 0 || scanId > m_scanLocations.size())
        throw PAL::AppError(static_cast<int32_t>(0x80040808), PAL::Message(0xC8020008).arg(static_cast<unsigned int>(scanId)),
                            114, kHeaderSource);
    return m_scanLocations[scanId - 1];
}

void AgilentTofDataSourceIntf::checkOpen() const {
    if (m_dataPath.empty()) errors.notOpen(443);
}

// Tests for an open file first, then for browse mode, which has no scan table to read from.
void AgilentTofDataSourceIntf::checkScansReadable() const {
    checkOpen();
    if (m_browseOnly) errors.notOpen(455);
}

}  // namespace raxoeng
