/*
 * Opens one data source through the plug-in interface made for its format and keeps that interface
 * for later queries. A browse open stops once the interface is open, which is enough for header
 * and sample queries, while a full open also builds the scan pool. The pool is built on the
 * interface, so whenever both are dropped the pool goes first.
 */
#include "eng/data_source.h"

#include "eng/dsi_factory_mgr.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/progress.h"

namespace raxoeng {
namespace {

const char* const kSource = "datasource";

}  // namespace

DataSource::DataSource(const DataSourceSpec& spec, bool browse, bool verifyHash, const EventSocketPtr& logSocket,
                       const EventSocketPtr& progressSocket)
    : m_spec(spec) {
    open(browse, verifyHash, logSocket, progressSocket);
}

DataSource::~DataSource() {
    // The scans may outlive the pool's holders; the interface goes after the pool.
    m_pool.reset();
    m_intf.reset();
}

void DataSource::open(bool browse, bool verify, const EventSocketPtr& logSocket, const EventSocketPtr& progressSocket) {
    // Held in a local so that the manager stays alive while the plain factory pointer is in use.
    const PAL::SmartPtr<DsiFactoryMgr> manager = DsiFactoryMgr::instance();
    DataSourceIntfFactory* factory = manager->getFactory(m_spec.format(), logSocket);
    m_intf.reset(factory->createIntf());
    // Thrown outside the try block, since there is nothing to release yet.
    if (!m_intf) throw PAL::AssertFailure(L"m_intfp is NULL", 94, kSource);

    try {
        PAL::FilePath path;
        // activePath throws when the path has not been resolved. This happens inside the try
        // block, so the interface just created is released again.
        m_spec.activePath(path);
        const std::wstring pathText = path.text();
        const int32_t sample = m_spec.sample();
        PAL::Message opening(browse ? 0x4C020004 : 0x4C020003);
        opening.arg(static_cast<int>(sample)).arg(pathText);
        PAL::sendLog(logSocket, PAL::LogEvent::kInfo, opening);

        // Browsing skips the acquisition check, the hash check and the scan pool, so m_pool stays
        // unset.
        if (browse)
            m_intf->callOpenForBrowse(pathText, sample, logSocket);
        else
            openFully(pathText, sample, verify, logSocket, progressSocket);
        PAL::sendLog(logSocket, PAL::LogEvent::kInfo, PAL::Message(0x4C020005));
    } catch (...) {
        // The plug-in's object must not outlive a failed open; the failure goes on unchanged.
        m_pool.reset();
        // An exception leaving the constructor means the destructor does not run, so its release
        // order is repeated here.
        m_intf.reset();
        throw;
    }
}

void DataSource::openFully(const std::wstring& path, int32_t sample, bool verify, const EventSocketPtr& logSocket,
                           const EventSocketPtr& progressSocket) {
    PAL::SmartPtr<PAL::Progress> progress;
    // Without a progress socket the pointer stays null, and callOpen is given that null pointer.
    if (progressSocket) progress.reset(new PAL::Progress(0, PAL::Message(0x4C021388), progressSocket, 1, 1));

    ScanTable table = m_intf->callOpen(path, sample, m_spec.params().openParams(), logSocket, progress);
    if (progress) progress->step(1);
    // The acquisition state is asked after callOpen has succeeded. A source that is still
    // acquiring is refused with 0x80040821 before a pool is built from its scan table.
    if (!m_intf->callIsDataAcquisitionComplete())
        throw PAL::AppError(static_cast<int32_t>(0x80040821), PAL::Message(0xC8020021), 134, kSource);

    const PAL::SmartPtr<DataSourceHeader> sampleHeader = header();
    // The pool receives the interface itself along with the scan table, so it can go on using the
    // plug-in after this method returns.
    m_pool.reset(new ScanPool(m_intf, table, m_spec.format(), path, sampleHeader, logSocket));
    PAL::sendLog(logSocket, PAL::LogEvent::kInfo, PAL::Message(0x4C020007).arg(m_pool->count()));
    if (verify) verifyHash(logSocket);
}

PAL::SmartPtr<DataSourceHeader> DataSource::header() const {
    // Each call asks the plug-in again and wraps the answer in a new object.
    return PAL::SmartPtr<DataSourceHeader>(new DataSourceHeader(m_intf->callGetHeaderInfo()));
}

int32_t DataSource::sampleCount() const { return m_intf->callGetSampleCount(); }

bool DataSource::isDataAcquisitionComplete() const { return m_intf->callIsDataAcquisitionComplete(); }

bool DataSource::isCentroided() const { return m_intf->callIsCentroided(); }

int32_t DataSource::experimentType() const { return m_intf->callGetExperimentType(); }

std::wstring DataSource::computeHash(const EventSocketPtr&) const { return std::wstring(); }

void DataSource::verifyHash(const EventSocketPtr& socket) {
    PAL::sendLog(socket, PAL::LogEvent::kDebug1, PAL::Message(0x4C03004E));
    const std::wstring stored = m_spec.verifyHash();
    const std::wstring computed = computeHash(socket);
    if (stored.empty()) {
        PAL::sendLog(socket, PAL::LogEvent::kDebug1, PAL::Message(0x8C02001F));
        m_spec.setVerifyHash(computed);
        return;
    }
    // The exception leaves through open, whose handler drops the pool and the interface, so a
    // mismatch leaves no half-open source behind.
    if (stored != computed) {
        PAL::Message message(0xC8020037);
        message.arg(stored).arg(computed);
        throw PAL::AppError(static_cast<int32_t>(0x80040837), message, 198, kSource);
    }
}

}  // namespace raxoeng
