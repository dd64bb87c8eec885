#pragma once
// The process-wide plug-in manager: maps a data-source format to the plug-in file and
// export that serve it, loads the file on first use, calls the export with the contract's
// interface version and caches the factory per format for the life of the process.
// Plug-in files are never unloaded; the cache only grows.
//
// Plug-in files are looked for in one folder: the folder of the engine's own library for
// the process-wide manager (instance()), or the folder given to the constructor (tests,
// tools). File names are the platform's: "libraxo_ds_text.so" and so on.
//
// Formats can be blocked through the registry value DSProviderBlacklist under
// HKEY_LOCAL_MACHINE "SOFTWARE\Halvorn\RAXO": a text of decimal format numbers separated
// by ";" (at most 79 characters). A format already cached stays served when it is blocked.
//
// One mutex serialises the cache, the module slots, loading and the export calls.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ds/datasource_intf_factory.h"
#include "pal/dynamic_library.h"
#include "pal/mutex.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class DsiFactoryMgr {
public:
    static constexpr int32_t kFormatCount = 14;

    // The process-wide manager, created on the first call.
    static PAL::SmartPtr<DsiFactoryMgr> instance();
    // Replaces the process-wide manager (tests: one that loads from a folder of test
    // plug-ins) and returns the previous one; an empty pointer makes the next instance()
    // create a new engine-folder manager. Factories handed out before stay valid: plug-in
    // files are never unloaded.
    static PAL::SmartPtr<DsiFactoryMgr> setInstance(const PAL::SmartPtr<DsiFactoryMgr>& manager);

    // A manager loading plug-in files from `pluginFolder`; an empty folder means the folder
    // of the engine's own library.
    explicit DsiFactoryMgr(const std::wstring& pluginFolder = std::wstring());
    DsiFactoryMgr(const DsiFactoryMgr&) = delete;
    DsiFactoryMgr& operator=(const DsiFactoryMgr&) = delete;
    ~DsiFactoryMgr();

    // The factory of the format, never null. Fails with AppError 0x80040846 when the format
    // is blocked, 0x80040805 when no factory can be had (unknown format, plug-in file not
    // loadable, export missing, throwing or returning null); a failed format is tried again
    // at the next request.
    DataSourceIntfFactory* getFactory(int32_t format, const EventSocketPtr& events);
    // "Text", "AB Analyst", ...; "Unknown" for a number outside 0..13.
    static std::wstring displayName(uint32_t format);
    bool isBlacklisted(int32_t format) const;
    void loadPlugin(const std::wstring& fileName, PAL::ModuleHandle& slot, const EventSocketPtr& events);
    // Asks for every format (each failure skipped) and returns the cached ones, ascending.
    std::vector<int32_t> formatsSupported(const EventSocketPtr& events);

private:
    DataSourceIntfFactory* loadFactory(int32_t format, const EventSocketPtr& events);

    PAL::Mutex m_lock;
    std::map<int32_t, DataSourceIntfFactory*> m_cache;
    PAL::ModuleHandle m_slots[11] = {};
    std::wstring m_pluginFolder;
};

// The singleton's display name of a format.
std::wstring formatDisplayName(int32_t format);
// The singleton's supported formats.
void formatsSupported(std::vector<int32_t>& formats, const EventSocketPtr& events);

}  // namespace raxoeng
