#pragma once
// Loading of the MassLynx raw-data SDK and its table of entry points.
//
// The SDK is seven modules, loaded in this order from one folder: "mlraw.so",
// "mlrawacifc.so", "mlrawspecifc.so", "mlspectrum.so", "mlrawmsmsifc.so",
// "mlrawmaldiifc.so" and "procpars.so". The plug-in's export loads them from the folder
// "mlraw" beside its own folder; without them the format is not supported.
//
// Module handles are process-wide, filled by the first successful load of each module and
// never freed. A load that fails leaves the modules loaded before it in place, so a later
// call loads only the ones still missing. Once all seven are loaded, every entry point is
// resolved from exactly those handles into one process-wide table; an entry point that a
// module lacks makes the load fail (error 127) instead of failing later at its call.
//
// Events: each module loaded posts a level-5 event 0x4C000004 with its full file name; a
// module that cannot be loaded, or lacks an entry point, posts a level-5 event 0xC801000C
// with the module's file name and the error code in hexadecimal, then PAL::WindowsError
// is thrown. Not thread-safe: called only by the export, under the plug-in manager's lock.

#include <string>

#include "ds/datasource_intf.h"
#include "mlraw_api.h"

namespace raxoeng {

class MassLynxSdk {
public:
    static constexpr int kModuleCount = 7;

    // Loads the modules still missing from `folder` (bare names are tried in the system's
    // search order when a module is not in the folder) and resolves the entry table.
    static void load(const std::wstring& folder, const EventSocketPtr& events);
    // The resolved entry table; AssertFailure "MassLynx SDK not loaded" before load().
    static const MassLynxEntries& entries();
    // File name of module i (0..6), in load order.
    static const wchar_t* moduleFileName(int index);

private:
    static void resolveEntries(const EventSocketPtr& events);
};

}  // namespace raxoeng
