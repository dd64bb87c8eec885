/*
 * Binds the SDK's C functions at run time, so nothing here links against the modules. load() fills
 * the handle array, then resolveEntries() takes the modules one at a time through bindModule(),
 * where a Binder looks up each exported name in that module's handle and stores the address in a
 * table slot. The table is built aside and copied to g_entries only when it has no gap. After that
 * entries() hands out the shared table.
 */
#include "masslynx_sdk.h"

#include <dlfcn.h>

#include <cstring>

#include "ds/utils.h"
#include "pal/assert_failure.h"
#include "pal/windows_error.h"

namespace raxoeng {
namespace {

const char* const kSource = "masslynx_sdk";
// The Windows code ERROR_PROC_NOT_FOUND, 0x7F in hexadecimal; it goes both into the log event and
// into the exception.
constexpr uint32_t kErrorProcNotFound = 127;

// The values index kModuleFiles and g_modules, and resolveEntries() casts its loop counter to this
// type. A new module therefore needs the same position here and in the file list, and a higher
// kModuleCount.
enum Module { kMlRaw, kAccess, kSpec, kSpectrum, kMsms, kMaldi, kProcPars };

// load() walks this array from index 0, so the order of the names is the load order.
const wchar_t* const kModuleFiles[MassLynxSdk::kModuleCount] = {
    L"mlraw.so",        L"mlrawacifc.so",    L"mlrawspecifc.so", L"mlspectrum.so",
    L"mlrawmsmsifc.so", L"mlrawmaldiifc.so", L"procpars.so",
};

PAL::ModuleHandle g_modules[MassLynxSdk::kModuleCount] = {};
MassLynxEntries g_entries = {};
// Set as the last step of resolveEntries(), so true means that every slot of g_entries holds an
// address.
bool g_resolved = false;

// Resolves entry points from one module; the first missing name is remembered.
class Binder {
public:
    // Copies the handle at construction, so the module must be loaded by then. The name is held by
    // reference, which lets the caller's own pointer receive the first gap.
    Binder(Module module, const char*& missing) : m_handle(g_modules[module]), m_missing(missing) {}

    template <typename Fn>
    void operator()(Fn& slot, const char* name) {
        // The handle must not be null: with glibc a null handle is RTLD_DEFAULT, and the lookup
        // would then search the whole process instead of this module.
        void* symbol = ::dlsym(m_handle, name);
        // A gap does not stop the binding; later names are still looked up, but the test for null
        // keeps the first one.
        if (symbol == nullptr && m_missing == nullptr) m_missing = name;
        static_assert(sizeof(Fn) == sizeof(void*), "function pointer size");
        // Copies the address as bytes because C++ supports a cast from an object pointer to a
        // function pointer only conditionally. The size check above makes the copy exact. A
        // missing name stores null in the slot.
        std::memcpy(&slot, &symbol, sizeof(slot));
    }

private:
    PAL::ModuleHandle m_handle;
    const char*& m_missing;
};

// Binds every entry of one module; returns false (and the first missing name) on a gap.
bool bindModule(Module module, MassLynxEntries& e, const char*& missing) {
    // Each call below deduces the pointer type from the slot. The lookup yields a bare address, so
    // a signature in MassLynxEntries that differs from the exported function is not noticed here;
    // both must be changed together.
    Binder bind(module, missing);
    switch (module) {
    case kMlRaw:
        bind(e.clusterCreate, "MLRAW_clusterCreate");
        bind(e.clusterDestroy, "MLRAW_clusterDestroy");
        bind(e.loadData, "MLRAW_loadData");
        bind(e.functionCount, "MLRAW_functionCount");
        bind(e.lockSprayFunction, "MLRAW_lockSprayFunction");
        bind(e.scanCount, "MLRAW_scanCount");
        bind(e.isContinuum, "MLRAW_isContinuum");
        bind(e.functionType, "MLRAW_functionType");
        bind(e.isMaldi, "MLRAW_isMaldi");
        bind(e.loadScans, "MLRAW_loadScans");
        bind(e.processSetting, "MLRAW_processSetting");
        break;
    case kAccess:
        bind(e.accessCreate, "MLRawAccessInterface_create");
        bind(e.accessDestroy, "MLRawAccessInterface_destroy");
        bind(e.getTICChromatogram, "MLRawAccessInterface_getTICChromatogram");
        break;
    case kSpec:
        bind(e.specCreate, "MLRawSpecInterface_create");
        bind(e.specDestroy, "MLRawSpecInterface_destroy");
        bind(e.getRawSpectrum, "MLRawSpecInterface_getRawSpectrum");
        bind(e.getCombinedSpec, "MLRawSpecInterface_getCombinedSpec");
        break;
    case kSpectrum:
        bind(e.spectrumCreate, "MLSpectrum_create");
        bind(e.spectrumDestroy, "MLSpectrum_destroy");
        bind(e.spectrumPointCount, "MLSpectrum_pointCount");
        bind(e.spectrumMasses, "MLSpectrum_masses");
        bind(e.spectrumIntensities, "MLSpectrum_intensities");
        bind(e.massMeasure, "MLSpectrum_MassMeasure");
        break;
    case kMsms:
        bind(e.msmsCreate, "MLRawMSMSInterface_create");
        bind(e.msmsDestroy, "MLRawMSMSInterface_destroy");
        bind(e.hasSurveyData, "MLRawMSMSInterface_hasSurveyData");
        bind(e.getPrecursorMass, "MLRawMSMSInterface_getPrecursorMass");
        bind(e.getPrecursorCount, "MLRawMSMSInterface_getPrecursorCount");
        bind(e.getPrecursorsNoSurvey, "MLRawMSMSInterface_getPrecursorsNoSurvey");
        break;
    case kMaldi:
        bind(e.maldiCreate, "MLRawMaldiInterface_create");
        bind(e.maldiDestroy, "MLRawMaldiInterface_destroy");
        bind(e.getReferenceScanRangeCount, "MLRawMaldiInterface_getReferenceScanRangeCount");
        bind(e.getReferenceScanRanges, "MLRawMaldiInterface_getReferenceScanRanges");
        break;
    case kProcPars:
        bind(e.backgroundCreate, "BackGroundSubPars_create");
        bind(e.backgroundDestroy, "BackGroundSubPars_destroy");
        bind(e.backgroundSetPercentBelow, "BackGroundSubPars_setPercentBelow");
        bind(e.backgroundSetPolyOrder, "BackGroundSubPars_setPolyOrder");
        bind(e.smoothCreate, "SmoothPars_create");
        bind(e.smoothDestroy, "SmoothPars_destroy");
        bind(e.smoothSetSmoothType, "SmoothPars_setSmoothType");
        bind(e.smoothSetNumberOfSmooths, "SmoothPars_setNumberOfSmooths");
        bind(e.smoothSetSmoothWidth, "SmoothPars_setSmoothWidth");
        bind(e.centerCreate, "CenterPars_create");
        bind(e.centerDestroy, "CenterPars_destroy");
        bind(e.centerSetCenterType, "CenterPars_setCenterType");
        bind(e.centerSetMinPeakWidthChannels, "CenterPars_setMinPeakWidthChannels");
        bind(e.centerSetTopPercent, "CenterPars_setTopPercent");
        bind(e.massMeasureCreate, "MassMeasurePars_create");
        bind(e.massMeasureDestroy, "MassMeasurePars_destroy");
        bind(e.massMeasureSetCenterPars, "MassMeasurePars_setCenterPars");
        bind(e.massMeasureSetSmoothPars, "MassMeasurePars_setSmoothPars");
        bind(e.massMeasureSetBackGroundSubPars, "MassMeasurePars_setBackGroundSubPars");
        bind(e.massMeasureSetDoSmooth, "MassMeasurePars_setDoSmooth");
        bind(e.massMeasureSetDoSubtract, "MassMeasurePars_setDoSubtract");
        bind(e.massMeasureSetDoTofAcm, "MassMeasurePars_setDoTofAcm");
        break;
    }
    // Relies on the caller passing a null name, since a name left from another module would count
    // as a gap in this one.
    return missing == nullptr;
}

}  // namespace

void MassLynxSdk::load(const std::wstring& folder, const EventSocketPtr& events) {
    // A module that fails to load throws out of this loop, so resolving starts only with all seven
    // handles filled.
    for (int i = 0; i < kModuleCount; ++i) loadLibraryLogged(folder, kModuleFiles[i], g_modules[i], events, true);
    // Runs until it has succeeded once; later calls keep the table, so its contents do not change
    // under callers that hold the reference from entries().
    if (!g_resolved) resolveEntries(events);
}

void MassLynxSdk::resolveEntries(const EventSocketPtr& events) {
    // Filled locally so that a failure leaves the shared table untouched. If module 4 lacks a
    // name, the slots already bound from modules 0 to 3 are dropped with this copy, and the next
    // load() binds all of them again.
    MassLynxEntries table = {};
    for (int i = 0; i < kModuleCount; ++i) {
        // Starts as null for each module, as bindModule() needs.
        const char* missing = nullptr;
        if (bindModule(static_cast<Module>(i), table, missing)) continue;
        sendLogEvent(events, PAL::LogEvent::kDebug1,
                     PAL::Message(0xC801000C).arg(kModuleFiles[i]).arg(kErrorProcNotFound, 0, 16, true));
        throw PAL::WindowsError(kErrorProcNotFound, 150, kSource);
    }
    // The table is copied before the flag is set, so the flag never vouches for an empty table.
    g_entries = table;
    g_resolved = true;
}

const MassLynxEntries& MassLynxSdk::entries() {
    // Tests the flag rather than single slots, which is enough because the table is published
    // whole or not at all.
    if (!g_resolved) throw PAL::AssertFailure(L"MassLynx SDK not loaded", 164, kSource);
    return g_entries;
}

// The index is used unchecked, so the caller must keep it within 0 to 6.
const wchar_t* MassLynxSdk::moduleFileName(int index) { return kModuleFiles[index]; }

}  // namespace raxoeng
