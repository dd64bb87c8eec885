#include "wiff_method.h"

#include "pal/assert_failure.h"
#include "wiff_codes.h"
#include "wiff_error.h"
#include "wiff_record_reader.h"
#include "wiff_storage.h"
#include "wiff_stream.h"

namespace raxoeng {
namespace {

const char* const kSource = "WiffReader";

// A range whose start is the fixed precursor and whose stop equals its step collapses onto
// its stop with no step.
void applyMassRangeRule(WiffMassRange& range, double fixedPrecursor) {
    if (range.start != fixedPrecursor || range.stop != range.step) return;
    range.start = range.stop;
    range.step = 0.0;
}

// An MRM experiment keeps its transitions in an "sMRM" stream beside a "MassRangeEx" storage,
// in place of the numbered mass ranges of a scanning experiment.
bool isMrmExperiment(const storage::Storage& experimentStorage) {
    return WiffStream::openOptional(&experimentStorage, L"sMRM") != nullptr ||
           tryOpenChildStorage(&experimentStorage, L"MassRangeEx") != nullptr;
}

}  // namespace

int32_t WiffMethod::load(const storage::Storage& methodStorage, const EventSocketPtr& events) {
    m_device = wiff_read::massSpecDevice(*WiffStream::open(&methodStorage, L"AcqMethodConfigStm"));
    if (!m_device.found) return wiff::kNoMassSpecData;
    const auto deviceStorage = tryOpenChildStorage(&methodStorage, numberedName(L"DeviceMethod", m_device.index));
    const uint32_t periods = wiff_read::periodCount(*WiffStream::open(deviceStorage.get(), L"MassSpecMethod"));
    if (periods == 0) throw PAL::AssertFailure(L"No periods defined", 1623, kSource);
    for (uint32_t p = 0; p < periods; ++p) loadPeriod(*deviceStorage, p, events);
    const auto config = WiffStream::openOptional(deviceStorage.get(), L"MSConfigInfo");
    if (config) m_configInfo = wiff_read::configInfo(*config);
    return wiff::kOk;
}

// Every period and experiment needs its own storage, so the counts of a bad file end at the
// first one that is missing.
void WiffMethod::loadPeriod(const storage::Storage& deviceStorage, uint32_t p, const EventSocketPtr& events) {
    const auto periodStorage = openChildStorage(&deviceStorage, numberedName(L"Period", p));
    const uint32_t experiments = wiff_read::experimentCount(*WiffStream::open(periodStorage.get(), L"PeriodStream"));
    WiffPeriod period;
    for (uint32_t e = 0; e < experiments; ++e) period.experiments.push_back(loadExperiment(*periodStorage, p, e, events));
    m_periods.push_back(std::move(period));
}

WiffExperiment WiffMethod::loadExperiment(const storage::Storage& periodStorage, uint32_t p, uint32_t e,
                                          const EventSocketPtr& events) {
    const auto storage = openChildStorage(&periodStorage, numberedName(L"Experiment", e));
    WiffExperiment experiment;
    experiment.header = wiff_read::experimentHeader(*WiffStream::open(storage.get(), L"ExperimentHeader"), p, events);
    readMassRanges(*storage, experiment);
    try {
        const auto ex = WiffStream::openOptional(storage.get(), L"ExperimentHeaderEx");
        if (ex) experiment.headerEx = wiff_read::experimentHeaderEx(*ex);
    } catch (const WiffError&) {
        experiment.headerEx = WiffExperimentHeaderEx();  // optional: an unreadable record is left unset
    }
    try {
        const auto qtrap = WiffStream::openOptional(storage.get(), L"ExperimentHeaderQTrapEX");
        if (qtrap) experiment.qtrap = wiff_read::qtrapHeader(*qtrap);
    } catch (const WiffError&) {
        experiment.qtrap = WiffQTrapHeader();
    }
    return experiment;
}

void WiffMethod::readMassRanges(const storage::Storage& experimentStorage, WiffExperiment& experiment) {
    for (uint32_t r = 0; r < experiment.header.massRangeCount; ++r) {
        const auto rangeStorage = tryOpenChildStorage(&experimentStorage, numberedName(L"MassRange", r));
        if (!rangeStorage && isMrmExperiment(experimentStorage)) throw WiffError(wiff::kMrmMethod);
        if (!rangeStorage) throw WiffError(wiff::kResultPointer);
        try {
            const auto stream = WiffStream::openOptional(rangeStorage.get(), L"MassRange");
            if (!stream) continue;
            WiffMassRange range = wiff_read::massRange(*stream);
            applyMassRangeRule(range, experiment.header.fixedPrecursor);
            experiment.massRanges.push_back(range);
        } catch (const WiffError&) {
            // a range that cannot be read whole is left out of the experiment
        }
    }
}

}  // namespace raxoeng
