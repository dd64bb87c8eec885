#pragma once
// The interface object of a data-source plug-in: one per data source, created by the
// plug-in's factory, owned by the engine and deleted through the virtual destructor.
//
// Contract for implementations (the plug-ins):
//  - The engine calls createIntf, then exactly one of openForBrowse or open, then any of
//    the queries for as long as the data source lives. Queries before an open fail with
//    PAL::AppError 0x80040801 / 0xC8020001; a second open fails with 0x80040800 / 0xC8020000.
//  - open returns a non-empty pointer to a vector (possibly empty) of scan headers with
//    strictly ascending ids in 1..kMaxScanId; getRawSpectrum returns a non-empty pointer.
//  - Failures are the common library's exceptions, mostly PAL::AppError 0x8004xxxx with a
//    catalogue message 0xC802xxxx; the engine passes them on unchanged.
//  - Events go to the socket handed to each operation (may be empty: then nothing is sent);
//    progress of open goes through the progress node (may be empty).
//  - Calls are serialised by the engine with `lock`, so an object may assume it is used by
//    one thread at a time; plug-ins never lock it themselves and start no threads.
//
//  - A slot whose work follows the size of one scan (getRawSpecInfo and getRawSpectrum of a
//    scan of millions of points) reads stopRequested() between pieces of bounded work (a few
//    megabytes) and, once it is true, abandons the read by throwing ReadStopped; the object
//    stays usable and caches nothing of the abandoned read. The engine passes its cancel
//    request to these calls, so that Cancel never waits for the read of a whole scan.
//
// The engine never calls a slot directly: it goes through the call* wrappers, which hold
// `lock` around the call, also when the slot throws.
//
// Sample numbers, counts and enumeration values are 32-bit here where the original
// interface says `long` (see ds/types.h).

#include <cstdint>
#include <functional>
#include <string>

#include "ds/ds_spectrum.h"
#include "ds/types.h"
#include "pal/event_socket.h"
#include "pal/kernel_mutex.h"
#include "pal/progress.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

using EventSocketPtr = PAL::SmartPtr<PAL::EventSocket>;
using ProgressPtr = PAL::SmartPtr<PAL::Progress>;
using DsSpectrumPtr = PAL::SmartPtr<DsSpectrum>;

// Thrown by a slot that saw the engine's stop request (DataSourceIntf::stopRequested).
struct ReadStopped {};

// The engine's stop request for one call: true once the call's work is no longer wanted.
using StopRequest = std::function<bool()>;

class DataSourceIntf {
public:
    DataSourceIntf() = default;
    DataSourceIntf(const DataSourceIntf&) = delete;
    DataSourceIntf& operator=(const DataSourceIntf&) = delete;
    virtual ~DataSourceIntf() = default;

    // Slots, in this order.
    virtual void openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) = 0;
    virtual ScanTable open(const std::wstring& path, int32_t sample, const OpenParams& params,
                           const EventSocketPtr& events, const ProgressPtr& progress) = 0;
    virtual int32_t getSampleCount() = 0;
    virtual HeaderInfo getHeaderInfo() = 0;
    virtual bool isDataAcquisitionComplete() = 0;
    virtual bool isCentroided() = 0;
    virtual int32_t getExperimentType() = 0;
    virtual int32_t getTICStyle() = 0;
    virtual void getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) = 0;
    virtual DsSpectrumPtr getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) = 0;

    // Engine wrappers: each holds `lock` for the duration of one slot call.
    void callOpenForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) {
        PAL::KernelMutex::ScopedLock hold(lock);
        openForBrowse(path, sample, events);
    }
    ScanTable callOpen(const std::wstring& path, int32_t sample, const OpenParams& params,
                       const EventSocketPtr& events, const ProgressPtr& progress) {
        PAL::KernelMutex::ScopedLock hold(lock);
        return open(path, sample, params, events, progress);
    }
    int32_t callGetSampleCount() {
        PAL::KernelMutex::ScopedLock hold(lock);
        return getSampleCount();
    }
    HeaderInfo callGetHeaderInfo() {
        PAL::KernelMutex::ScopedLock hold(lock);
        return getHeaderInfo();
    }
    bool callIsDataAcquisitionComplete() {
        PAL::KernelMutex::ScopedLock hold(lock);
        return isDataAcquisitionComplete();
    }
    bool callIsCentroided() {
        PAL::KernelMutex::ScopedLock hold(lock);
        return isCentroided();
    }
    int32_t callGetExperimentType() {
        PAL::KernelMutex::ScopedLock hold(lock);
        return getExperimentType();
    }
    int32_t callGetTICStyle() {
        PAL::KernelMutex::ScopedLock hold(lock);
        return getTICStyle();
    }
    // The record is zeroed before the call. With a stop request, the slot may end by throwing
    // ReadStopped once the request is true.
    void callGetRawSpecInfo(uint32_t scanId, RawSpecInfo& info, const StopRequest& stop = StopRequest()) {
        info = RawSpecInfo();
        PAL::KernelMutex::ScopedLock hold(lock);
        const StopInUse inUse(m_stop, stop);
        getRawSpecInfo(scanId, info);
    }
    DsSpectrumPtr callGetRawSpectrum(uint32_t scanId, const EventSocketPtr& events,
                                     const StopRequest& stop = StopRequest()) {
        PAL::KernelMutex::ScopedLock hold(lock);
        const StopInUse inUse(m_stop, stop);
        return getRawSpectrum(scanId, events);
    }

    PAL::KernelMutex lock;

protected:
    // For the slots: whether the engine no longer wants the call under way (never, outside a
    // call made with a stop request).
    bool stopRequested() const { return m_stop && m_stop(); }

private:
    // The stop request of one call, for the duration of the call (also when it throws).
    class StopInUse {
    public:
        StopInUse(StopRequest& slot, const StopRequest& stop) : m_slot(slot) { m_slot = stop; }
        ~StopInUse() { m_slot = StopRequest(); }
        StopInUse(const StopInUse&) = delete;
        StopInUse& operator=(const StopInUse&) = delete;

    private:
        StopRequest& m_slot;
    };
    StopRequest m_stop;
};

}  // namespace raxoeng
