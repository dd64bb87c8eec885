/*
 * Loads and caches the interface factories that plug-in libraries export for the data formats. A
 * request enters getFactory, which tries the cache, then the registry blacklist, then loadFactory;
 * that opens the library through loadPlugin, looks up the export and calls it. formatsSupported
 * requests every format in the table and reports what the cache then holds. The shared manager is
 * created on first use and can be replaced; its lock is separate from the one a manager holds over
 * its own cache and library handles.
 */
#include "eng/dsi_factory_mgr.h"

#include <dlfcn.h>

#include "ds/registry_failure.h"
#include "ds/utils.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/number_parse.h"
#include "pal/str_cvt_error.h"
#include "platform/registry/key.h"

namespace raxoeng {
namespace {

const char* const kSource = "dsi_factory_mgr";

// The slot is an index into m_slots, where the library's handle is kept. Rows naming the same file
// share a slot and different files need different ones, because loadPlugin does nothing when the
// slot is already filled.
struct FormatEntry {
    const wchar_t* displayName;
    const wchar_t* fileName;
    int slot;
    const char* exportName;
};

// The row index is the format number, which callers and the blacklist use, so reordering rows
// changes their meaning. Formats 5, 6, 9 and 12 share slot 9: after one of them has loaded the
// library, the others just look up their export.
const FormatEntry kFormats[DsiFactoryMgr::kFormatCount] = {
    {L"Text", L"libraxo_ds_text.so", 0, "ds_text_get_intf_factory"},
    {L"AB Analyst", L"libraxo_ds_analyst.so", 1, "ds_analyst_get_intf_factory"},
    {L"Waters MassLynx", L"libraxo_ds_masslynx.so", 2, "ds_masslynx_get_intf_factory"},
    {L"AB Data Explorer", L"libraxo_ds_voyager.so", 3, "ds_voyager_get_intf_factory"},
    {L"Thermo Xcalibur", L"libraxo_ds_xcalibur.so", 4, "ds_xcalibur_get_intf_factory"},
    {L"Zirido XMASS/XTOF", L"libraxo_ds_zirido_zodi.so", 9, "ds_zirido_xmass_get_intf_factory"},
    {L"Zirido yep", L"libraxo_ds_zirido_zodi.so", 9, "ds_zirido_yep_get_intf_factory"},
    {L"Shimadzu Axima", L"libraxo_ds_kratos.so", 5, "ds_kratos_get_intf_factory"},
    {L"Shimadzu LCMS-IT-TOF", L"libraxo_ds_lcmssolution.so", 6, "ds_lcmssolution_get_intf_factory"},
    {L"Agilent yep", L"libraxo_ds_zirido_zodi.so", 9, "ds_zirido_yep_get_intf_factory"},
    {L"mzXML", L"libraxo_ds_mzxml.so", 7, "ds_mzxml_get_intf_factory"},
    {L"Agilent wiff", L"libraxo_ds_agilenttof.so", 8, "ds_agilenttof_get_intf_factory"},
    {L"Zirido baf", L"libraxo_ds_zirido_zodi.so", 9, "ds_zirido_baf_get_intf_factory"},
    {L"Agilent MassHunter", L"libraxo_ds_agilentqtof.so", 10, "ds_agilentqtof_get_intf_factory"},
};

// The order in which the supported formats are gathered.
const int32_t kQueryOrder[DsiFactoryMgr::kFormatCount] = {0, 1, 2, 3, 4, 5, 6, 12, 7, 8, 9, 10, 11, 13};

const wchar_t* const kEngineKey = L"SOFTWARE\\Halvorn\\RAXO";
const wchar_t* const kBlacklistValue = L"DSProviderBlacklist";
constexpr uint32_t kBlacklistChars = 80;  // including the terminating NUL
constexpr uint32_t kTypeString = 1;
constexpr uint32_t kTypeExpandString = 2;

void anchor() {}

// The engine library, found through the address of one of its own functions.
PAL::ModuleHandle engineModule() {
    // The lookup runs once; a null from a failed one is kept as well, and loadPlugin then throws
    // on it.
    static const PAL::ModuleHandle module = [] {
        try {
            return PAL::moduleOfAddress(reinterpret_cast<const void*>(&anchor));
        } catch (const PAL::Exception&) {
            return PAL::ModuleHandle(nullptr);
        }
    }();
    return module;
}

// The blacklist text, empty when the key or value is missing or unusable.
std::wstring readBlacklist() {
    const registry::Hive hive = registry::Hive::LocalMachine;
    registry::Key key;
    if (!registryReadSucceeded(hive, registry::Key::open(hive, kEngineKey, key), __LINE__, kSource)) return std::wstring();
    uint8_t data[kBlacklistChars * 2] = {};
    DWORD type = 0;
    DWORD size = sizeof(data);
    if (!registryReadSucceeded(hive, key.queryValue(kBlacklistValue, &type, data, &size), __LINE__, kSource))
        return std::wstring();
    if (type != kTypeString && type != kTypeExpandString) return std::wstring();
    // At least one whole two-byte unit is needed, which also keeps the terminator check below
    // inside the buffer.
    if (size < 2 || size % 2 != 0) return std::wstring();
    const uint32_t units = size / 2;
    if (data[size - 2] != 0 || data[size - 1] != 0) return std::wstring();
    std::wstring text;
    // Joins each byte pair low byte first and leaves out the final NUL: the bytes 35 00 3B 00 00
    // 00 are three units and give "5;".
    for (uint32_t i = 0; i + 1 < units; ++i) text += static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return text;
}

PAL::Mutex& singletonLock() {
    static PAL::Mutex lock;
    return lock;
}

PAL::SmartPtr<DsiFactoryMgr>& singleton() {
    static PAL::SmartPtr<DsiFactoryMgr> manager;
    return manager;
}

}  // namespace

PAL::SmartPtr<DsiFactoryMgr> DsiFactoryMgr::instance() {
    PAL::Mutex::ScopedLock hold(singletonLock());
    if (!singleton()) singleton().reset(new DsiFactoryMgr());
    return singleton();
}

// Hands back the replaced manager so that the caller can restore it. After a null is set, the next
// instance call creates a new manager.
PAL::SmartPtr<DsiFactoryMgr> DsiFactoryMgr::setInstance(const PAL::SmartPtr<DsiFactoryMgr>& manager) {
    PAL::Mutex::ScopedLock hold(singletonLock());
    const PAL::SmartPtr<DsiFactoryMgr> previous = singleton();
    singleton() = manager;
    return previous;
}

DsiFactoryMgr::DsiFactoryMgr(const std::wstring& pluginFolder) : m_pluginFolder(pluginFolder) {}

DsiFactoryMgr::~DsiFactoryMgr() = default;

std::wstring DsiFactoryMgr::displayName(uint32_t format) {
    // A negative format cast to unsigned lands here too: -1 becomes 4294967295 and yields
    // "Unknown".
    if (format >= static_cast<uint32_t>(kFormatCount)) return L"Unknown";
    return kFormats[format].displayName;
}

DataSourceIntfFactory* DsiFactoryMgr::getFactory(int32_t format, const EventSocketPtr& events) {
    // Held through the whole load, so two threads cannot fill the same slot or cache entry at
    // once.
    PAL::Mutex::ScopedLock hold(m_lock);
    const auto cached = m_cache.find(format);
    // A cached format returns before the blacklist is read, so a later change to the registry
    // value does not affect it in this manager.
    if (cached != m_cache.end()) return cached->second;

    const std::wstring name = displayName(static_cast<uint32_t>(format));
    // Stands outside loadFactory, whose catch-all would turn an exception from the registry read
    // into a missing factory. From here it reaches the caller, and formatsSupported passes
    // RegistryFailure on.
    if (isBlacklisted(format))
        throw PAL::AppError(static_cast<int32_t>(0x80040846), PAL::Message(0xC8020046).arg(name), 235, kSource);
    sendLogEvent(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C030000).arg(name));

    DataSourceIntfFactory* factory = loadFactory(format, events);
    if (factory == nullptr)
        throw PAL::AppError(static_cast<int32_t>(0x80040805), PAL::Message(0xC8020005).arg(name), 354, kSource);
    sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020002).arg(name));
    m_cache.emplace(format, factory);
    return factory;
}

// Loads the format's file, binds its export and calls it. Every failure on the way (an
// unknown format, a file that does not load, a missing or throwing export) counts as "no
// factory": the caller reports them all alike, and the load is tried again next time.
DataSourceIntfFactory* DsiFactoryMgr::loadFactory(int32_t format, const EventSocketPtr& events) {
    try {
        // Must come before the table is indexed. The exception ends in the catch below, so the
        // caller sees a null factory.
        if (format < 0 || format >= kFormatCount)
            throw PAL::AssertFailure(L"Unexpected datasource format type", 343, kSource);
        const FormatEntry& entry = kFormats[format];
        // Taken by reference so that loadPlugin fills the member itself. The handle stays there
        // even if the export is missing, and a retry goes straight to the symbol lookup.
        PAL::ModuleHandle& slot = m_slots[entry.slot];
        loadPlugin(entry.fileName, slot, events);
        void* symbol = ::dlsym(slot, exportSymbolName(entry.exportName).c_str());
        if (symbol == nullptr) return nullptr;
        const auto exported = reinterpret_cast<DataSourceIntfFactoryExport>(symbol);
        return exported(kInterfaceVersion, events);
    } catch (...) {
        return nullptr;
    }
}

// Splits the text at semicolons and compares each number with the format: "5;;12" gives "5", an
// empty part that is skipped, and "12", so it blocks 5 and 12 but not 6. An empty text blocks
// nothing.
bool DsiFactoryMgr::isBlacklisted(int32_t format) const {
    std::wstring rest = readBlacklist();
    while (!rest.empty()) {
        const std::size_t end = rest.find(L';');
        const std::wstring part = rest.substr(0, end);
        rest = end == std::wstring::npos ? std::wstring() : rest.substr(end + 1);
        if (part.empty()) continue;
        // The try sits inside the loop so that one unreadable entry does not stop the later ones
        // from being checked.
        try {
            if (PAL::toInt(part, 10) == format) return true;
        } catch (const PAL::StrCvtError&) {
            // not a number: the entry blocks nothing
        }
    }
    return false;
}

void DsiFactoryMgr::loadPlugin(const std::wstring& fileName, PAL::ModuleHandle& slot, const EventSocketPtr& events) {
    if (slot != nullptr) return;
    // A configured folder replaces the engine library's own location; there is no fallback to it
    // when the load fails.
    if (!m_pluginFolder.empty()) {
        loadLibraryLogged(m_pluginFolder, fileName, slot, events, false);
        return;
    }
    const PAL::ModuleHandle base = engineModule();
    if (base == nullptr) throw PAL::AssertFailure(L"Null base module handle", 531, kSource);
    loadLibraryBeside(base, fileName, slot, events, false);
}

std::vector<int32_t> DsiFactoryMgr::formatsSupported(const EventSocketPtr& events) {
    for (const int32_t format : kQueryOrder) {
        try {
            // Called for its effect on the cache; the returned pointer is not needed.
            getFactory(format, events);
        } catch (const RegistryFailure&) {
            throw;  // the engine's settings cannot be read: no format list would be true
        } catch (...) {
            // a missing, failing or blocked plug-in is left out; its events were sent
        }
    }
    // Taken after the loop because getFactory locks m_lock itself. The list follows the cache's
    // iteration order, not kQueryOrder, and includes formats cached by earlier calls.
    PAL::Mutex::ScopedLock hold(m_lock);
    std::vector<int32_t> formats;
    for (const auto& entry : m_cache) formats.push_back(entry.first);
    return formats;
}

std::wstring formatDisplayName(int32_t format) {
    return DsiFactoryMgr::instance()->displayName(static_cast<uint32_t>(format));
}

void formatsSupported(std::vector<int32_t>& formats, const EventSocketPtr& events) {
    // The assignment happens after the query returns, so the caller's vector keeps its old
    // contents if the query throws.
    formats = DsiFactoryMgr::instance()->formatsSupported(events);
}

}  // namespace raxoeng
