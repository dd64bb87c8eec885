/*
 * Opens data sources from their specs and holds the open ones, at most one at a time through the
 * open methods here. Each open goes through openSpec, which turns any failure into an AppError and
 * records it in the spec before throwing it or returning null. Header and sample count queries use
 * a temporary browse open that does not enter the list. Scan access goes to the first source held.
 */
#include "eng/ds_colln.h"

#include <exception>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {
namespace {

const char* const kSource = "datasource_colln";

PAL::AppError appError(uint32_t hresult, uint32_t messageId, int32_t line) {
    return PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

// The what() text of a standard exception as wide text; a text that is not valid UTF-8
// still gives a readable message.
std::wstring whatText(const std::exception& e) {
    const char* what = e.what();
    return PAL::utf8ToWideLenient(what != nullptr ? std::string(what) : std::string());
}

}  // namespace

DataSourceCollection::~DataSourceCollection() {
    // Releasing a data source runs plug-in code; a failure there must not escape a destructor.
    try {
        closeAll();
    } catch (...) {
        try {
            // An exception ended the first attempt early, so closing is tried once more. A second
            // failure is dropped.
            closeAll();
        } catch (...) {
        }
    }
}

DataSourceCollection::DataSourcePtr DataSourceCollection::openSpec(DataSourceSpec& spec, bool browse, bool verifyHash,
                                                                   const EventSocketPtr& logSocket,
                                                                   const EventSocketPtr& progressSocket,
                                                                   bool keepGoing) {
    // Clears the error of an earlier attempt, so that the spec reports on this one alone.
    spec.resetOpenError();
    // Starts as the no-error value. The handlers below replace it, and the check after them tells
    // success from failure by its HRESULT.
    PAL::AppError pending(PAL::AppError::kNoErrorHresult, PAL::Message(PAL::AppError::kNoErrorMessageId), 234, kSource);
    DataSourcePtr source;
    try {
        // Format, path and sample must all be set. This is thrown inside the try block so that it
        // is recorded in the spec like any other failure.
        if (!spec.isFormatSet() || !spec.hasPath() || !spec.isSampleSet()) throw appError(0x80040833, 0xC8020033, 244);
        source.reset(new DataSource(spec, browse, verifyHash, logSocket, progressSocket));
        if (!source) throw PAL::AssertFailure(L"dsp is NULL without error", 249, kSource);
    } catch (const PAL::AppError& e) {
        // Caught first so that an AppError keeps its own code and message. The handlers below give
        // a general code instead: 0x80040400 for known exception types and 0x80040402 for anything
        // else.
        pending = e;
    } catch (const PAL::Exception& e) {
        PAL::Message message(0xC8010000);
        message.arg(e.text() + L" [" + e.location() + L"]");
        pending = PAL::AppError(static_cast<int32_t>(0x80040400), message, e.line(), e.sourceFile());
    } catch (const std::exception& e) {
        pending = PAL::AppError(static_cast<int32_t>(0x80040400), PAL::Message(0xC8010000).arg(whatText(e)), 268, kSource);
    } catch (...) {
        pending = appError(0x80040402, 0xC8010002, 273);
    }

    if (pending.hresult() != PAL::AppError::kNoErrorHresult) {
        // Stored before the throw, so the spec carries the error whether the caller sees an
        // exception or, with keepGoing, a null pointer.
        spec.setOpenError(pending);
        if (!keepGoing) throw pending;
        return DataSourcePtr();
    }
    return source;
}

DataSourceCollection::DataSourcePtr DataSourceCollection::open(DataSourceSpec& spec, const EventSocketPtr& logSocket,
                                                               const EventSocketPtr& progressSocket) {
    // A second open is refused while a source is held, and the refusal is recorded in the spec
    // too. The source already open is not touched.
    if (!m_sources.empty()) {
        const PAL::AppError busy = appError(0x80040835, 0xC8020035, 114);
        spec.setOpenError(busy);
        throw busy;
    }
    // With keepGoing off, a failure throws here, so a null pointer does not reach the list.
    DataSourcePtr source = openSpec(spec, false, false, logSocket, progressSocket, false);
    m_sources.push_back(source);
    return source;
}

void DataSourceCollection::openColln(DataSourceSpecCollection& specs, const EventSocketPtr& logSocket,
                                     const EventSocketPtr& progressSocket) {
    specs.resetOpenErrors();
    // Passes for zero or one spec while nothing is open. Two specs are refused, and so is a single
    // one when a source is already held.
    if (!(specs.count() < 2 && m_sources.empty())) {
        const PAL::AppError refused = appError(0x80040835, 0xC8020035, 137);
        specs.setOpenErrors(refused);
        throw refused;
    }
    // Sources gather in a local list, so a failure leaves m_sources as it was and the local list
    // drops its references.
    std::vector<DataSourcePtr> opened;
    bool anyFailed = false;
    for (std::size_t i = 0; i < specs.count(); ++i) {
        DataSourcePtr source =
            openSpec(*specs.item(i), false, specs.verifyHashes(), logSocket, progressSocket, true);
        if (source)
            opened.push_back(source);
        else
            anyFailed = true;
    }
    // This error says only that the open failed as a whole; the cause is in the spec concerned.
    if (anyFailed) throw appError(0x80040834, 0xC8020034, 164);
    // m_sources was found empty above, so the swap displaces no open source.
    m_sources.swap(opened);
}

int32_t DataSourceCollection::sampleCount(int32_t format, const std::wstring& path, const EventSocketPtr& logSocket) {
    // Sample 1 is there because a spec refuses sample 0 and openSpec requires one to be set. The
    // source is released on return, and the query also works while another source is open.
    DataSourceSpec spec(format, PAL::FilePath(path, PAL::FilePath::kNameSpacePosix), 1, DataSourceParams());
    const DataSourcePtr source = openSpec(spec, true, false, logSocket, EventSocketPtr(), false);
    return source->sampleCount();
}

PAL::SmartPtr<DataSourceHeader> DataSourceCollection::header(DataSourceSpec& spec, const EventSocketPtr& logSocket) {
    // The caller's spec is used directly, so a failed query replaces its recorded open error and a
    // successful one clears it.
    const DataSourcePtr source = openSpec(spec, true, false, logSocket, EventSocketPtr(), false);
    return source->header();
}

DataSourceCollection::DataSourcePtr DataSourceCollection::item(std::size_t index) const {
    // An empty list has its own error code. With sources present, an index past the end raises
    // std::out_of_range from at instead.
    if (m_sources.empty()) throw appError(0x80040838, 0xC8020038, 63);
    return m_sources.at(index);
}

PAL::SmartPtr<ScanPool> DataSourceCollection::scanPool() const {
    if (m_sources.empty()) throw appError(0x80040838, 0xC8020038, 198);
    // Only the first source supplies scans. Its pool is unset if that source was opened for
    // browsing.
    return m_sources.front()->scanPool();
}

PAL::SmartPtr<ScanCollection> DataSourceCollection::scans() const {
    return PAL::SmartPtr<ScanCollection>(new ScanCollection(scanPool()));
}

void DataSourceCollection::closeLast() {
    // Does nothing when no source is held. The source itself lives on while others still hold
    // references to it.
    if (!m_sources.empty()) m_sources.pop_back();
}

}  // namespace raxoeng
