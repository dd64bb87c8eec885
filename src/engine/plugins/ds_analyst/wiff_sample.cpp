/*
 * Loads one sample from its storages and turns single scans into spectrum points on request.
 * Loading runs from description to method to scan records, and the scan list is built last from
 * all of them. A later scan request looks up the same index in the scan list and in the scan
 * index, fetches the raw bytes from the companion file or the Scan stream, and hands them to a
 * WiffScan to decode and convert. Classifying scan types along the way fills shared kind flags,
 * from which the experiment type is later derived.
 */
#include "wiff_sample.h"

#include "ds/utils.h"
#include "pal/assert_failure.h"
#include "wiff_codes.h"
#include "wiff_error.h"
#include "wiff_record_reader.h"
#include "wiff_scan_list_builder.h"
#include "wiff_storage.h"

namespace raxoeng {
namespace {

const char* const kSource = "WiffReader";
constexpr uint32_t kForeignModelFirst = 10000;
constexpr uint32_t kForeignModelLast = 10999;
// An MS/MS experiment whose fixed precursor is below this limit counts as having none of its own;
// see decideInformationDependent.
constexpr double kInformationDependentPrecursorLimit = 31.0;
constexpr int32_t kTypeCodeSim = 4;

void post(const EventSocketPtr& events, int32_t level, const PAL::Message& message) {
    sendLogEvent(events, level, message);
}

}  // namespace

WiffSample::WiffSample(int32_t number, const WiffSampleEntry& entry, uint64_t scanDataOffset)
    : m_number(number), m_entry(entry), m_scanDataOffset(scanDataOffset) {}

int32_t WiffSample::load(const storage::Storage* sampleSubtree, const storage::Storage* methodSubtree, bool browse,
                         const ScanFile* scanFile, const EventSocketPtr& events) {
    // Only the pointer is kept, and readScanBytes uses it on later calls, so the scan file must
    // outlive this sample.
    m_scanFile = scanFile;
    m_sampleStorage = openChildStorage(sampleSubtree, numberedName(L"Sample", m_number));
    {
        const auto descriptionStorage = openChildStorage(m_sampleStorage.get(), L"SampleDABE");
        // The description has to be read before the method, because the handler below takes the
        // method's name from it. The inner scope closes the description storage as soon as the
        // record is copied.
        m_description = wiff_read::sampleDescription(*WiffStream::open(descriptionStorage.get(), L"DATA"));
    }
    m_methodStorage = openChildStorage(methodSubtree, numberedName(L"Method", m_entry.methodNumber));
    int32_t methodResult = wiff::kOk;
    try {
        methodResult = m_method.load(*m_methodStorage, events);
    } catch (const WiffError& error) {
        // Only the MRM error is replaced, by one with the same code that carries a method name.
        // Other errors go on to the caller unchanged.
        if (error.code() != wiff::kMrmMethod) throw;
        // The sample's own name of its method, else the storage that holds it.
        const std::wstring name = !m_description.instrumentMethod.empty()
                                      ? m_description.instrumentMethod
                                      : numberedName(L"Method", m_entry.methodNumber);
        throw WiffError(wiff::kMrmMethod, name);
    }
    if (methodResult != wiff::kOk) return methodResult;
    const WiffConfigInfo& config = m_method.configInfo();
    // Both ends belong to the rejected range: model codes 10000 and 10999 are refused, 9999 and
    // 11000 pass. Without a MSConfigInfo record the check is skipped.
    if (config.read && config.modelCode >= kForeignModelFirst && config.modelCode <= kForeignModelLast)
        return wiff::kNotAnalystFile;
    // Needs the loaded periods, so it follows the method. Browsing stops after it, which leaves
    // the scan index, the scan counts and the scan list empty.
    m_informationDependent = decideInformationDependent();
    post(events, PAL::LogEvent::kInfo, PAL::Message(m_informationDependent ? 0x4C022AF8 : 0x4C022AF9));
    if (browse) return wiff::kOk;

    loadScanRecords(*m_sampleStorage, events);
    // Without a companion file the scan bytes come from the sample's own Scan stream, which stays
    // open for getScan. A failure to open it becomes a result code here instead of an exception.
    if (m_scanFile == nullptr) {
        try {
            m_scanStream = WiffStream::open(m_sampleStorage.get(), L"Scan");
        } catch (const WiffError&) {
            return wiff::kNoScanFile;
        }
    }
    // Comes last, since the builder works on this sample and the records loaded above.
    m_scanList = WiffScanListBuilder(*this, events).build();
    return wiff::kOk;
}

// Each stream here is optional, and a missing one leaves its member at the default. Without Rsrc,
// for example, there are no counts and the total is 0 scans.
void WiffSample::loadScanRecords(const storage::Storage& sampleStorage, const EventSocketPtr& events) {
    if (const auto idx = WiffStream::openOptional(&sampleStorage, L"Idx")) m_index = wiff_read::scanIndex(*idx);
    if (const auto rsrc = WiffStream::openOptional(&sampleStorage, L"Rsrc")) m_scanCounts = wiff_read::scanCounts(*rsrc);
    // Every scan needs its index entry: a count that is negative or adds up to more scans
    // than the index holds belongs to a damaged file.
    uint64_t total = 0;
    // The sum is 64 bits wide and is checked after each addition, so it cannot wrap around before
    // it is compared. With 6 index entries and counts 3 and 4, the first step gives 3 and passes,
    // the second gives 7 and throws.
    for (int32_t count : m_scanCounts) {
        if (count < 0) throw WiffError(wiff::kResultFail);
        total += static_cast<uint64_t>(count);
        if (total > m_index.size()) throw WiffError(wiff::kResultFail);
    }
    m_totalScans = static_cast<uint32_t>(total);

    if (const auto tof = WiffStream::openOptional(&sampleStorage, L"TOFCalibrationDATA"))
        m_calibration = wiff_read::tofCalibration(*tof);
    // A mismatch is only reported, since forScan still finds a calibration for every scan. A list
    // that was cut short, or a single calibration for all scans, gives no warning.
    if (m_calibration.present && m_calibration.complete && m_calibration.single == 0 && !m_calibration.entries.empty() &&
        m_calibration.entries.size() != m_index.size() && events) {
        PAL::Message message(0x8C022AFD);
        message.arg(static_cast<unsigned long long>(m_index.size()))
            .arg(static_cast<double>(m_calibration.entries.size()));
        post(events, PAL::LogEvent::kWarning, message);
    }
    if (const auto dde = WiffStream::openOptional(&sampleStorage, L"DDERealTimeData")) {
        m_hasRealTime = true;
        m_realTime = wiff_read::realTimeData(*dde);
    }
    if (const auto ddeEx = WiffStream::openOptional(&sampleStorage, L"DDERealTimeDataEx")) {
        m_hasRealTimeEx = true;
        m_realTimeEx = wiff_read::realTimeDataEx(*ddeEx);
    }
    // This is the one optional record whose read errors are swallowed. Errors from the streams
    // above end the load.
    try {
        if (const auto tdc = WiffStream::openOptional(&sampleStorage, L"TDCInfo")) m_binWidth = wiff_read::tdcBinWidth(*tdc);
    } catch (const WiffError&) {
        m_binWidth = 0.625;  // a TDC record that cannot be read keeps the default width
    }
}

// True for a method with exactly one period of at least two experiments, one of which is MS/MS
// without a real fixed precursor. A precursor of 30.0 qualifies, 31.0 does not. Calling classify
// also records the scan kinds seen, which is why this method is not const.
bool WiffSample::decideInformationDependent() {
    const auto& periods = m_method.periods();
    if (periods.size() != 1 || periods.front().experiments.size() < 2) return false;
    for (const WiffExperiment& experiment : periods.front().experiments) {
        const ScanType type = classify(experiment.scanTypeCode(), experiment.polarityCode());
        if (type.msLevel > 1 && experiment.fixedPrecursor() < kInformationDependentPrecursorLimit) return true;
    }
    return false;
}

const WiffPeriod& WiffSample::period(int32_t p) const {
    const auto& periods = m_method.periods();
    // The sign is tested before the cast, because -1 as size_t would become a huge index. The same
    // order is used in experiment().
    if (p < 0 || static_cast<size_t>(p) >= periods.size())
        throw PAL::AssertFailure(L"Wrong period index", 1646, kSource);
    return periods[static_cast<size_t>(p)];
}

const WiffExperiment& WiffSample::experiment(int32_t p, int32_t e) const {
    const WiffPeriod& owner = period(p);
    if (e < 0 || static_cast<size_t>(e) >= owner.experiments.size())
        throw PAL::AssertFailure(L"Can't get experiment info", 1563, kSource);
    return owner.experiments[static_cast<size_t>(e)];
}

const WiffMassRange& WiffSample::massRange(const WiffExperiment& experiment, uint32_t r) {
    if (r >= experiment.massRanges.size()) throw PAL::AssertFailure(L"Invalid mass range index", 1453, kSource);
    return experiment.massRanges[r];
}

const WiffIndexEntry& WiffSample::indexEntry(uint32_t i) const {
    if (i >= m_index.size()) throw PAL::AssertFailure(L"Invalid index entry", 2338, kSource);
    return m_index[i];
}

// Depends on the kind flags collected by earlier classify calls, so it is meaningful only after
// load. A single scan is decided by MS first and then MS/MS. With more scans, a mix of kinds is
// named by whether the method is information dependent: MS with MS/MS gives LCMSMS if it is, and
// Complex if not.
int32_t WiffSample::experimentType() const {
    const bool ms = m_kinds.hasMs();
    const bool msms = m_kinds.hasMsMs();
    const bool zoom = m_kinds.hasZoom();
    if (m_totalScans == 0) return raxoExperimentTypeUnknown;
    if (m_totalScans == 1) {
        if (ms) return raxoExperimentTypeMS;
        return msms ? raxoExperimentTypeMSMS : raxoExperimentTypeUnknown;
    }
    // Zoom is tested before MS/MS, so an information dependent sample with all three kinds becomes
    // TriplePlay and not LCMSMS.
    if (ms && zoom) return m_informationDependent ? raxoExperimentTypeTriplePlay : raxoExperimentTypeComplex;
    if (ms && msms) return m_informationDependent ? raxoExperimentTypeLCMSMS : raxoExperimentTypeComplex;
    if (ms) return raxoExperimentTypeMultipleMS;
    if (msms) return zoom ? raxoExperimentTypeComplex : raxoExperimentTypeMultipleMSMS;
    return zoom ? raxoExperimentTypeMS : raxoExperimentTypeUnknown;
}

// Periods and experiments are posted at debug level 1 and mass ranges at level 3, with indexes
// counted from 0.
void WiffSample::logMethod(const EventSocketPtr& events) {
    if (!events) return;
    const auto& periods = m_method.periods();
    for (size_t p = 0; p < periods.size(); ++p) {
        post(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C032AFB).arg(static_cast<unsigned long long>(p)));
        const auto& experiments = periods[p].experiments;
        for (size_t e = 0; e < experiments.size(); ++e) {
            const WiffExperiment& experiment = experiments[e];
            const ScanType type = classify(experiment.scanTypeCode(), experiment.polarityCode());
            PAL::Message message(0x4C032AFA);
            message.arg(static_cast<unsigned long long>(e)).arg(scanTypeKeyText(type)).arg(experiment.fixedPrecursor());
            post(events, PAL::LogEvent::kDebug1, message);
            for (size_t r = 0; r < experiment.massRanges.size(); ++r) {
                const WiffMassRange& range = experiment.massRanges[r];
                const bool sim = experiment.scanTypeCode() == kTypeCodeSim;
                PAL::Message rangeMessage(sim ? 0x4C030063 : 0x4C032B00);
                rangeMessage.arg(static_cast<unsigned long long>(r)).arg(range.start, 12);
                // For scan type code 4 the message takes only start and step, so the stop value
                // must be left out to keep the arguments in place.
                if (!sim) rangeMessage.arg(range.stop, 12);
                rangeMessage.arg(range.step, 12);
                post(events, PAL::LogEvent::kDebug3, rangeMessage);
            }
        }
    }
}

// Checks the index, reads the bytes, decodes them and then branches: time bins go through
// convertTimeData, float pairs through prepareFloat, and other data throws. The spectrum receives
// only its format fields here; the points stay in the returned scan, which the caller owns.
std::unique_ptr<WiffScan> WiffSample::getScan(uint32_t index, const EventSocketPtr& events, DsSpectrum& spectrum) {
    if (index >= m_scanList.size()) throw PAL::AssertFailure(L"Wrong scan index", 2059, kSource);
    const WiffScanListEntry& listEntry = m_scanList[index];
    const WiffExperiment& exp = experiment(listEntry.period, listEntry.experiment);
    // Scan i of the list belongs to entry i of the index, so the two must keep the same order.
    const WiffIndexEntry& entry = indexEntry(index);
    const int32_t binsSummed = exp.binsSummed();
    if (events) {
        post(events, PAL::LogEvent::kDebug3, PAL::Message(0x4C032AF8).arg(listEntry.scanTypeCode));
        PAL::Message message(0x4C032B03);
        message.arg(index + 1).arg(entry.offset).arg(entry.size).arg(static_cast<int>(entry.dataKind)).arg(binsSummed);
        post(events, PAL::LogEvent::kDebug3, message);
    }
    // Only the Scan stream can report big-endian data. Bytes from a companion file are decoded as
    // little-endian.
    const bool bigEndian = m_scanFile == nullptr && m_scanStream && m_scanStream->bigEndian();
    std::unique_ptr<WiffScan> scan(new WiffScan(readScanBytes(entry), bigEndian));
    const WiffScan::Data data = scan->decode(entry.dataKind, binsSummed);
    if (events) {
        PAL::Message message(0x4C030004);
        message.arg(static_cast<unsigned long long>(scan->decodedCount())).arg(index + 1);
        post(events, PAL::LogEvent::kDebug3, message);
    }
    if (data == WiffScan::Data::timeData) {
        convertTimeData(*scan, index, exp, events, spectrum);
        return scan;
    }
    if (data != WiffScan::Data::floatData) throw WiffError(wiff::kUnsupportedScanFormat);
    // Float data takes its step from the first mass range, so an experiment without ranges fails
    // in massRange. The step is checked before the spectrum is changed.
    const double step = massRange(exp, 0).step;
    if (step == 0.0) throw PAL::AssertFailure(L"Step mass is zero in RegrdiLiniear", 2155, kSource);
    spectrum.formatCode = 1;
    spectrum.profileState = 1;
    spectrum.stepValue = step;
    scan->prepareFloat(exp);
    return scan;
}

void WiffSample::convertTimeData(WiffScan& scan, uint32_t index, const WiffExperiment& experiment,
                                 const EventSocketPtr& events, DsSpectrum& spectrum) const {
    // The calibration is chosen by the scan's position in the whole sample, not by its position
    // within a period or cycle.
    const WiffTofCalibration::Entry calibration = m_calibration.forScan(index);
    const double start = experiment.startMass();
    const int32_t binsSummed = experiment.binsSummed();
    // Written as a negation so that a start that is not a number fails too. It also stops the -1.0
    // that startMass returns when no range is known.
    if (!(start > 0.0)) throw PAL::AssertFailure(L"Start mass is negative", 2116, kSource);
    if (events) {
        PAL::Message message(0x4C032AFF);
        message.arg(calibration.a, 8).arg(calibration.t0, 8).arg(m_binWidth, 8).arg(binsSummed).arg(start, 8);
        post(events, PAL::LogEvent::kDebug2, message);
    }
    spectrum.formatCode = 2;
    spectrum.profileState = 0;
    // Format code 2 goes with these five parameters in this order, while format code 1 in getScan
    // goes with a step value. They are the same values that timeToMass uses for the grid.
    spectrum.parameters = {calibration.a, calibration.t0, m_binWidth, static_cast<double>(binsSummed), start};
    scan.timeToMass(calibration.a, calibration.t0, m_binWidth, start, experiment.stopMass(), binsSummed);
    if (events)
        post(events, PAL::LogEvent::kDebug2,
             PAL::Message(0x4C030005).arg(static_cast<unsigned long long>(scan.pointCount())));
}

// Offsets in the index are relative: to the sample's data offset in the companion file, or to the
// data of the Scan stream.
std::vector<uint8_t> WiffSample::readScanBytes(const WiffIndexEntry& entry) const {
    if (m_scanFile != nullptr) {
        const uint64_t position = m_scanDataOffset + entry.offset;
        // The position is tested first, so the subtraction cannot go below zero. In a file of 1000
        // bytes, position 900 allows a size of 100 but not 101.
        if (position > m_scanFile->size() || entry.size > m_scanFile->size() - position)
            throw WiffError(wiff::kScanReadError);
        std::vector<uint8_t> bytes(entry.size);
        if (!m_scanFile->readAt(position, bytes.data(), bytes.size())) throw WiffError(wiff::kScanReadError);
        return bytes;
    }
    if (!m_scanStream) throw WiffError(wiff::kNoScanFile);
    m_scanStream->seekData(entry.offset);
    // Must follow the seek, as the remaining bytes are counted from the new position. Checking
    // before the buffer is made keeps a damaged size from causing a huge allocation.
    if (entry.size > m_scanStream->remaining()) throw WiffError(wiff::kResultFail);
    std::vector<uint8_t> bytes(entry.size);
    m_scanStream->readBytes(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace raxoeng
