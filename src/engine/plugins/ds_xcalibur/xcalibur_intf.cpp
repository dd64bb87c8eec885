/*
 * Opens a raw file through a COM component, turns its scans into a table of headers, and reads
 * header fields and spectra on request. A full open runs openFile, then buildScanTable, whose
 * readScans fills the scan-number offset, the seen-flags and the FTMS ids that the later queries
 * depend on. A browse open stops after openFile, so only the sample count, the header and the
 * acquisition state can be asked for. Component failures travel as ComFailure up to the method
 * that knows the context, which reports them with that context.
 */
#include "xcalibur_intf.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "com_call.h"
#include "com_global_interface_table.h"
#include "error_source.h"
#include "pal/progress.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_holder.h"
#include "registered_interface.h"
#include "xcalibur_error_text.h"

namespace raxoeng {
namespace {

const component::ErrorSource errors("xcalibur_intf");
constexpr VARTYPE kArrayOfDoubleBits = 0x2005;
constexpr VARTYPE kPrecursorArrayBits = 0x2015;

// The extent of dimension `dim` (1-based) of an array.
int64_t extentOf(SAFEARRAY* array, UINT dim) {
    // These starting bounds describe an empty dimension. The result is computed in 64 bits, so
    // extreme bounds cannot overflow; bounds 0 and 1 give 2.
    LONG lower = 0;
    LONG upper = -1;
    checkCom(SafeArrayGetLBound(array, dim, &lower));
    checkCom(SafeArrayGetUBound(array, dim, &upper));
    return static_cast<int64_t>(upper) - lower + 1;
}

// A two-dimensional array of doubles holding {0, i} and {1, i} for i below `count`; anything
// else is refused before an element is read.
SAFEARRAY* pairArray(const VARIANT& value, int64_t count) {
    // The array still belongs to the variant, so the returned pointer may be used only while that
    // variant lives.
    if ((value.vt & kArrayOfDoubleBits) == 0 || (value.vt & VT_ARRAY) == 0 || value.parray == nullptr ||
        SafeArrayGetDim(value.parray) != 2)
        throwComFailure(E_INVALIDARG);
    VARTYPE elementType = VT_EMPTY;
    // The elements must be exactly doubles, because pairAt lets the array copy each element
    // straight into a double.
    if (FAILED(SafeArrayGetVartype(value.parray, &elementType)) || elementType != VT_R8) throwComFailure(E_INVALIDARG);
    // Larger extents are accepted: with a count of 3, an array of 2 by 5 passes and one of 2 by 2
    // is refused.
    if (extentOf(value.parray, 1) < 2 || extentOf(value.parray, 2) < count) throwComFailure(E_INVALIDARG);
    return value.parray;
}

void pairAt(SAFEARRAY* array, LONG i, double& first, double& second) {
    LONG firstIndex[2] = {0, i};
    LONG secondIndex[2] = {1, i};
    checkCom(SafeArrayGetElement(array, firstIndex, &first));
    checkCom(SafeArrayGetElement(array, secondIndex, &second));
}

template <class T>
std::wstring numberText(T value) {
    std::wostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// No component is created here; that waits for openFile, so an object that was never opened costs
// little.
XcaliburIntf::XcaliburIntf() : m_rawFile(xrawfile::kIidRawFile2, &ComGlobalInterfaceTable::obtain) {}

// Close is sent only after a successful open. m_open is set as the last stage of openFile, so a
// half-finished open does not get here with the flag set.
XcaliburIntf::~XcaliburIntf() {
    if (m_open)
        component::closeAndRevoke<xrawfile::IRawFile2>(m_rawFile, [](xrawfile::IRawFile2* raw) { raw->Close(); });
    m_rawFile.revoke();
}

void XcaliburIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
    openFile(path, sample, true, events);
}

ScanTable XcaliburIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                             const EventSocketPtr& events, const ProgressPtr& progress) {
    // Tested before openFile, so a call refused for its flags leaves the object unopened and free
    // for another attempt.
    if (params.flags != 0) errors.filtersRefused(118);
    openFile(path, sample, false, events);
    return buildScanTable(events, progress);
}

// The browse state changes only when the object is not open yet, so a refused second open
// leaves an open object as it was.
void XcaliburIntf::openFile(const std::wstring& path, int32_t sample, bool browseOnly, const EventSocketPtr&) {
    if (sample != 1) errors.noSuchSample(416);
    if (m_open) errors.alreadyOpen(421);
    m_browseOnly = browseOnly;
    try {
        const auto raw = component::createComponent<xrawfile::IRawFile2>(xrawfile::kClsidRawFile, CLSCTX_SERVER);
        com::BstrHolder pathText(path.c_str());
        checkCom(raw->Open(pathText.get()));
        // A browse open accepts a file that is still being acquired, and isDataAcquisitionComplete
        // can then report its state. A full open refuses it, since the scan table is built once
        // and would not follow a growing file.
        if (!m_browseOnly) {
            SHORT acquiring = 0;
            checkCom(raw->InAcquisition(&acquiring));
            if (acquiring != 0) errors.appError(0x80040821, PAL::Message(0xC8020021), 436);
        }
        // The controller is selected before the interface is registered, so later calls through
        // rawFile() need not select it again.
        checkCom(raw->SetCurrentController(0, 1));
        checkCom(m_rawFile.attach(static_cast<IUnknown*>(raw.get())));
    } catch (const ComFailure& failure) {
        errors.openFailed(path, XcaliburErrorText(failure), 458);
    }
    // Set only after every component call has succeeded. After a failure the object still counts
    // as closed, whatever m_browseOnly holds.
    m_open = true;
    m_path = path;
}

// Callers fetch the interface for each operation instead of keeping the pointer from openFile. The
// global interface table hands out a pointer that is valid in the calling apartment.
com::ComPtr<xrawfile::IRawFile2> XcaliburIntf::rawFile() {
    return component::registeredInterface<xrawfile::IRawFile2>(m_rawFile);
}

ScanTable XcaliburIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress) {
    checkFullyOpen();
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
    ScanTable table(new std::vector<ScanHeader>());
    try {
        const auto raw = rawFile();
        readScans(raw.get(), table, events, progress);
    } catch (const ComFailure& failure) {
        errors.scanTableFailed(XcaliburErrorText(failure), 719);
    }
    // Precursor ids are given only if the run has both full MS1 scans and MSn scans. This is known
    // only once all filters are parsed, hence a second pass, in scan order, after readScans.
    if (m_ms1FullSeen && m_msnSeen) {
        PrecursorTracker tracker;
        for (ScanHeader& scan : *table) scan.precursorId = tracker.precursorScanId(scan.scanType, scan.id);
    }
    return table;
}

// The scan count sizes nothing until the chromatogram's array proves to hold that many scans.
void XcaliburIntf::readScans(xrawfile::IRawFile2* raw, ScanTable& table, const EventSocketPtr& events,
                             const ProgressPtr& progress) {
    LONG first = 0;
    LONG last = 0;
    checkCom(raw->GetFirstSpectrumNumber(&first));
    checkCom(raw->GetLastSpectrumNumber(&last));
    if (first < 0) errors.assertion(L"first_scan_num < 0", 520);
    if (last < 0) errors.assertion(L"last_scan_num < 0", 521);
    if (last < first) errors.assertion(L"first_scan_num > last_scan_num", 522);
    // With first 5 and last 14 the offset is 4, the count is 10 and the ids run from 1 to 10. The
    // count is computed in 64 bits because 0 to 2147483647 gives 2147483648, too large for a LONG
    // but not for uint32_t.
    m_scanNumberOffset = first - 1;
    m_scanCount = static_cast<uint32_t>(static_cast<int64_t>(last) - first + 1);
    const ProgressPtr node(new PAL::Progress(progress, m_scanCount, 1));
    com::VariantHolder data;
    com::VariantHolder flags;
    com::BstrHolder empty(L"");
    double start = 0.0;
    double end = 0.0;
    LONG count = 0;
    checkCom(raw->GetChroData(1, 0, 0, empty.get(), empty.get(), empty.get(), 0.0, &start, &end, 0, 0, data.get(),
                              flags.get(), &count));
    // The sign is tested before the cast below, which would turn -1 into 4294967295.
    if (count < 0) errors.assertion(L"chro_data_cnt < 0", 541);
    // Equal counts are what allow point i of the chromatogram to be paired with scan number first
    // + i.
    if (static_cast<uint32_t>(count) != m_scanCount) errors.assertion(L"Scan count mismatch", 543);
    SAFEARRAY* chromatogram = pairArray(*data, count);
    table->reserve(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        // The component is addressed by scan number, while the table and all later queries use the
        // id, which starts at 1.
        const LONG scanNumber = first + i;
        ScanHeader scan;
        scan.id = static_cast<uint32_t>(i) + 1;
        if (scan.id > kMaxScanId) errors.tooManyScans(578);
        double minutes = 0.0;
        pairAt(chromatogram, i, minutes, scan.intensity);
        // The component gives minutes and the header holds seconds: 1.5 becomes 90.
        scan.retentionTime = minutes * 60.0;
        BSTR filter = nullptr;
        // The result is checked only after the string has been taken over, so a string handed back
        // along with a failure is not lost when checkCom throws.
        const HRESULT hr = raw->GetFilterForScanNum(scanNumber, &filter);
        const std::wstring filterText = takeBstr(filter);
        checkCom(hr);
        // Must come before the branches below, which choose the precursor source by the scan class
        // and level set here.
        parseScanFilter(filterText, scan, events);
        if (scan.scanType.scanClass == raxoScanClassZoom) {
            com::VariantHolder value;
            com::VariantHolder converted;
            com::BstrHolder label(L"Charge State:");
            checkCom(raw->GetTrailerExtraValueForScanNum(scanNumber, label.get(), value.get()));
            checkCom(VariantChangeType(converted.get(), value.get(), 0, VT_I2));
            // A charge of zero means the component knows none, so the header keeps its initial
            // value.
            if (converted->iVal != 0) scan.precursorCharge = converted->iVal;
        } else if (scan.scanType.msLevel >= 2) {
            readPrecursor(raw, scanNumber, scan, table);
        }
        // One centroided scan marks the whole run, and after that the component is no longer
        // asked. The state of a single scan is read again in readSpectrum.
        if (!m_centroided) {
            SHORT centroided = 0;
            checkCom(raw->IsCentroidScanForScanNum(scanNumber, &centroided));
            if (centroided != 0) m_centroided = true;
        }
        // Added last, because readPrecursor takes the table's last entry to be the scan before the
        // current one.
        table->push_back(scan);
        node->step(1);
    }
}

void XcaliburIntf::readPrecursor(xrawfile::IRawFile2* raw, LONG scanNumber, ScanHeader& scan, const ScanTable& table) {
    com::VariantHolder info;
    LONG count = 0;
    checkCom(raw->GetPrecursorInfoFromScanNum(scanNumber, info.get(), &count));
    if (count < 0) errors.assertion(L"prec_info_cnt < 0", 630);
    // Without records, an MS2 scan directly after a zoom scan takes over that scan's charge: a
    // zoom scan of charge 2 makes the MS2 scan 2 as well. The m/z from the filter text stays.
    if (count == 0) {
        if (scan.scanType.msLevel == 2 && !table->empty() && table->back().scanType.scanClass == raxoScanClassZoom)
            scan.precursorCharge = table->back().precursorCharge;
        return;
    }
    // A scan of level n must bring n - 1 records, so an MS3 scan needs exactly 2.
    if (scan.scanType.msLevel != count + 1) errors.assertion(L"Precursor count does not match MS level", 640);
    SAFEARRAY* array = info->parray;
    if ((info->vt & kPrecursorArrayBits) == 0 || (info->vt & VT_ARRAY) == 0 || array == nullptr ||
        SafeArrayGetDim(array) != 1)
        throwComFailure(E_INVALIDARG);
    // The size is compared in bytes, whatever the array's element type: 2 records must fill 48
    // bytes. As count is at least 1 here, the reads at offsets 8 and 16 stay inside the first
    // record.
    const uint64_t bytes = static_cast<uint64_t>(SafeArrayGetElemsize(array)) * static_cast<uint64_t>(extentOf(array, 1));
    if (bytes != static_cast<uint64_t>(count) * xrawfile::kPrecursorRecordBytes)
        errors.assertion(L"Precursor info array size mismatch", 652);
    void* records = nullptr;
    checkCom(SafeArrayAccessData(array, &records));
    double mz = 0.0;
    int16_t charge = 0;
    // Only the first record is used, also for higher levels. Nothing between locking and unlocking
    // the array data can throw, so the lock is released on every path.
    std::memcpy(&mz, static_cast<const uint8_t*>(records) + 8, sizeof mz);
    std::memcpy(&charge, static_cast<const uint8_t*>(records) + 16, sizeof charge);
    SafeArrayUnaccessData(array);
    // Values that are not positive for the m/z, or are zero for the charge, do not overwrite the
    // header, so the m/z parsed from the filter survives.
    if (charge != 0) scan.precursorCharge = charge;
    if (mz > 0.0) scan.precursorMz = mz;
}

// Serves two callers: getRawSpectrum passes a spectrum to fill, getRawSpecInfo passes null and
// wants only the cache entry.
void XcaliburIntf::readSpectrum(uint32_t scanId, const EventSocketPtr& events, DsSpectrum* spectrum) {
    try {
        const auto raw = rawFile();
        // Undoes the numbering of readScans: with an offset of 4, id 3 is scan number 7.
        LONG scanNumber = static_cast<LONG>(static_cast<int64_t>(scanId) + m_scanNumberOffset);
        SHORT centroided = 0;
        checkCom(raw->IsCentroidScanForScanNum(scanNumber, &centroided));
        com::VariantHolder list;
        com::VariantHolder flags;
        com::BstrHolder empty(L"");
        double peakWidth = 0.0;
        LONG size = 0;
        checkCom(raw->GetMassListFromScanNum(&scanNumber, empty.get(), 0, 0, 0, 0, &peakWidth, list.get(),
                                             flags.get(), &size));
        if (size < 0) errors.assertion(L"raw_num_pts < 0", 985);
        // A scan without points need not come with a usable array, so none is demanded. The null
        // pointer is never read, because the loop below then makes no pass.
        SAFEARRAY* points = size > 0 ? pairArray(*list, size) : nullptr;
        RawSpecInfo info;
        info.pointCount = size;
        info.centroided = centroided != 0;
        // Stored after the array check, so a refused array leaves no entry, and before the early
        // return, because getRawSpecInfo looks the entry up right afterwards.
        m_rawSpecInfo.Insert(scanId, info);
        if (spectrum == nullptr) return;
        sendLogEvent(events, PAL::LogEvent::kDebug3,
                     PAL::Message(0x4C030004).arg(static_cast<int>(size)).arg(static_cast<unsigned int>(scanId)));
        spectrum->points->reserve(static_cast<std::size_t>(size));
        for (LONG i = 0; i < size; ++i) {
            DsPoint point{0.0, 0.0};
            pairAt(points, i, point.mz, point.intensity);
            spectrum->points->push_back(point);
        }
        if (centroided != 0) {
            // Centroided data takes precedence: an FTMS scan gets format 2 only if its points are
            // a profile.
            spectrum->formatCode = 0;
        } else if (std::binary_search(m_ftmsScanIds.begin(), m_ftmsScanIds.end(), scanId)) {
            spectrum->formatCode = 2;
            spectrum->profileState = 1;
        } else {
            spectrum->formatCode = 1;
            spectrum->profileState = 0;
        }
    } catch (const ComFailure& failure) {
        errors.spectrumFailed(scanId, XcaliburErrorText(failure), 1031);
    }
}

// Constant, in line with openFile, which accepts no sample number but 1.
int32_t XcaliburIntf::getSampleCount() {
    checkOpen();
    return 1;
}

// Needs only a browse open. Keys 0 to 7 carry one value each; key 8 is used repeatedly, each value
// being a label and a text joined by "|". One failing call gives up the whole header.
HeaderInfo XcaliburIntf::getHeaderInfo() {
    checkOpen();
    HeaderInfo header;
    try {
        const auto raw = rawFile();
        // Takes the getter as a member pointer, so every text field gets the same handling: the
        // string is taken over first, then the result is checked.
        const auto text = [&raw](HRESULT (xrawfile::IRawFile::*get)(BSTR*)) {
            BSTR value = nullptr;
            const HRESULT hr = (raw.get()->*get)(&value);
            std::wstring result = takeBstr(value);
            checkCom(hr);
            return result;
        };
        const auto number = [&raw](HRESULT (xrawfile::IRawFile::*get)(double*)) {
            double value = 0.0;
            checkCom((raw.get()->*get)(&value));
            return numberText(value);
        };
        header.emplace(0, text(&xrawfile::IRawFile::GetSampleName));
        header.emplace(1, text(&xrawfile::IRawFile::GetSampleId));
        header.emplace(2, text(&xrawfile::IRawFile::GetComment));
        double created = 0.0;
        checkCom(raw->GetCreationDate(&created));
        header.emplace(3, ComDateToText(created, L"%Y-%m-%d %H:%M:%S"));
        header.emplace(4, text(&xrawfile::IRawFile::GetOperator));
        LONG version = 0;
        checkCom(raw->GetVersionNumber(&version));
        header.emplace(5, numberText(version));
        header.emplace(6, text(&xrawfile::IRawFile::GetInstrumentName));
        header.emplace(7, text(&xrawfile::IRawFile::GetInstrumentMethod));
        header.emplace(8, L"Process Method|" + text(&xrawfile::IRawFile::GetProcessingMethod));
        header.emplace(8, L"Vial Position|" + text(&xrawfile::IRawFile::GetVialPosition));
        header.emplace(8, L"Injection Volume|" + number(&xrawfile::IRawFile::GetInjectionVolume));
        header.emplace(8, L"Dilution Factor|" + number(&xrawfile::IRawFile::GetDilutionFactor));
        header.emplace(8, L"Mass Resolution|" + number(&xrawfile::IRawFile::GetMassResolution));
        header.emplace(8, L"Low Mass|" + number(&xrawfile::IRawFile::GetLowMass));
        header.emplace(8, L"High Mass|" + number(&xrawfile::IRawFile::GetHighMass));
    } catch (const ComFailure& failure) {
        errors.headerFailed(XcaliburErrorText(failure), 263);
    }
    return header;
}

// Asks the component on each call instead of remembering the answer, as the state can change while
// a browsed file is open.
bool XcaliburIntf::isDataAcquisitionComplete() {
    checkOpen();
    try {
        SHORT acquiring = 0;
        checkCom(rawFile()->InAcquisition(&acquiring));
        return acquiring == 0;
    } catch (const ComFailure& failure) {
        errors.appError(0x80040817, PAL::Message(0xC8020017).arg(XcaliburErrorText(failure)), 288);
    }
}

// True if at least one scan of the run is centroided, not necessarily all.
bool XcaliburIntf::isCentroided() {
    checkFullyOpen();
    return m_centroided;
}

int32_t XcaliburIntf::getExperimentType() {
    checkFullyOpen();
    return experimentType(m_scanCount, m_ms1FullSeen, m_ms1ZoomSeen, m_msnSeen);
}

int32_t XcaliburIntf::getTICStyle() {
    checkFullyOpen();
    return raxoTICStyleStandard;
}

void XcaliburIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) {
    checkFullyOpen();
    if (m_rawSpecInfo.Find(scanId, info)) return;
    // The empty event socket is never used, since readSpectrum returns before its log call when no
    // spectrum is given. Each scan's details are thus read at most once for this method.
    readSpectrum(scanId, EventSocketPtr(), nullptr);
    if (!m_rawSpecInfo.Find(scanId, info)) errors.assertion(L"Raw spec info missing", 376);
}

// Points are not cached: every call reads them from the component again and returns a new
// spectrum. It also stores the scan's details for getRawSpecInfo.
DsSpectrumPtr XcaliburIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) {
    checkFullyOpen();
    DsSpectrumPtr spectrum(new DsSpectrum());
    readSpectrum(scanId, events, spectrum.get());
    return spectrum;
}

void XcaliburIntf::checkOpen() const {
    if (!m_open) errors.notOpen(468);
}

// Guards everything that rests on the scan table. After a browse open, readScans has not run, so
// the offset, the flags and the FTMS ids would still hold their initial values.
void XcaliburIntf::checkFullyOpen() const {
    checkOpen();
    if (m_browseOnly) errors.notOpen(480);
}

}  // namespace raxoeng
