#pragma once
// One scan of an opened data source. The scan pool creates one per scan header of the
// plug-in's scan table and hands them out through PAL::SmartPtr; a scan is never changed
// after construction except for its cached spectrum-data test.
//
// A scan holds only a weak reference to the plug-in's interface object: the data source
// owns that object. Once the data source is gone, the header accessors, time, isValid,
// cycle and a cached hasSpectrumData keep working, while every call that needs the plug-in
// fails with PAL::AppError 0x80040801 / 0xC8020001 instead of calling it.
//
// Thread safety: scans are used by the client's thread and the peak detector's worker at
// once. The header and cycle are read-only; the cache is guarded by the scan's own mutex;
// every plug-in call goes through the interface object's kernel mutex (lock order: scan
// mutex, then interface mutex).
//
// Failures (source "scan"): time with a unit outside 1..6 is AppError 0x8004081E /
// 0xC802001E (line 74); a closed data source as above (line 103 for the spectrum, line 172
// for the uncached spectrum-data test). Exceptions of the plug-in and of the spectrum
// constructor pass through unchanged; a failed spectrum-data test leaves the cache empty.

#include <cstdint>

#include "ds/datasource_intf.h"
#include "ds/types.h"
#include "eng/scan_label.h"
#include "pal/mutex.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class CancelFlag;

class ProcOpts;
class Spectrum;

class Scan {
public:
    Scan(const ScanHeader& header, const PAL::WeakPtr<DataSourceIntf>& intf, int32_t cycle);
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    uint32_t id() const { return m_header.id; }
    ScanType scanType() const { return m_header.scanType; }
    ScanLabel label() const { return ScanLabel(m_header.label); }
    double intensity() const { return m_header.intensity; }
    double precursorMz() const { return m_header.precursorMz; }
    int16_t precursorCharge() const { return m_header.precursorCharge; }
    uint32_t precursorId() const { return m_header.precursorId; }
    // 1-based number of the acquisition cycle, given by the scan pool.
    int32_t cycle() const { return m_cycle; }

    // The retention time in raxoUnits_e units 1 (microseconds) to 6 (days).
    double time(int32_t units) const;

    // Whether the scan may be processed: a complete scan type; MS1 always; otherwise a
    // precursor m/z of at least 10 and a charge that is unknown or of absolute value 1..40.
    bool isValid() const;

    // Whether the plug-in has enough points for the scan: at least 1 when centroided, at
    // least 5 for profile data. Asks the plug-in once; the answer is cached. With a cancel flag,
    // the plug-in's read stops once it is set (TaskCancelledException, nothing cached).
    bool hasSpectrumData(const CancelFlag* cancel = nullptr) const;

    // The plug-in's raw spectrum of the scan: with a socket, a debug event 0x4C030008 (id,
    // retention time in seconds), then the plug-in's getRawSpectrum under its lock. Points
    // whose m/z or intensity is not finite are dropped from the record (warning 0x8C020080:
    // scan id, number dropped). Points out of m/z order are taken in m/z order, equal m/z in
    // their given order (information 0x4C020087: scan id): in a copy when the plug-in keeps the
    // record or its points, else in the record itself, which no one else holds. With a
    // cancel flag, the plug-in's read stops once it is set (TaskCancelledException).
    DsSpectrumPtr rawSpectrum(const EventSocketPtr& socket, const CancelFlag* cancel = nullptr) const;

    // The raw spectrum wrapped in a new spectrum object that is not yet prepared.
    PAL::SmartPtr<Spectrum> loadSpectrum(const ProcOpts& options, const EventSocketPtr& socket) const;
    // A raw spectrum of this scan, read before, wrapped as loadSpectrum wraps it; calls no plug-in.
    PAL::SmartPtr<Spectrum> wrapSpectrum(const DsSpectrumPtr& raw, const ProcOpts& options,
                                         const EventSocketPtr& socket) const;
    // loadSpectrum, then the spectrum prepared with the socket.
    PAL::SmartPtr<Spectrum> spectrum(const ProcOpts& options, const EventSocketPtr& socket) const;

private:
    void dropNonFinitePoints(const DsSpectrumPtr& raw, const EventSocketPtr& socket) const;
    DsSpectrumPtr inMzOrder(const DsSpectrumPtr& raw, const EventSocketPtr& socket) const;

    PAL::SmartPtr<DataSourceIntf> lockIntf(int32_t line) const;

    const ScanHeader m_header;
    const PAL::WeakPtr<DataSourceIntf> m_intf;
    const int32_t m_cycle;
    mutable PAL::Mutex m_lock;
    mutable bool m_hasSpectrumData = false;
    mutable bool m_cacheFilled = false;
};

}  // namespace raxoeng
