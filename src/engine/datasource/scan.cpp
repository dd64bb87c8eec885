#include "eng/scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ds/mz_order.h"
#include "eng/cancel_flag.h"
#include "eng/spectrum.h"
#include "eng/task_cancelled_exception.h"
#include "pal/app_error.h"
#include "pal/log_event.h"

namespace raxoeng {
namespace {

const char* const kSource = "scan";

// Seconds times these factors give units 1 (microseconds) to 6 (days); the conversion
// multiplies by reciprocals and never divides.
constexpr double kTimeFactors[] = {1e6, 1e3, 1.0, 1.0 / 60.0, 1.0 / 3600.0, 1.0 / 86400.0};

constexpr double kMinPrecursorMz = 10.0;

}  // namespace

Scan::Scan(const ScanHeader& header, const PAL::WeakPtr<DataSourceIntf>& intf, int32_t cycle)
    : m_header(header), m_intf(intf), m_cycle(cycle) {}

double Scan::time(int32_t units) const {
    if (units < raxoUnitsMicroseconds || units > raxoUnitsDays)
        throw PAL::AppError(static_cast<int32_t>(0x8004081E), PAL::Message(0xC802001E), 74, kSource);
    return m_header.retentionTime * kTimeFactors[units - raxoUnitsMicroseconds];
}

bool Scan::isValid() const {
    if (!m_header.scanType.isComplete()) return false;
    if (m_header.scanType.msLevel < 2) return true;
    // An infinite m/z (a reader's calibration that overflowed) is no precursor at all.
    if (!(m_header.precursorMz >= kMinPrecursorMz) || std::isinf(m_header.precursorMz)) return false;
    const int16_t charge = m_header.precursorCharge;
    if (charge == kUnknownCharge) return true;
    const int magnitude = std::abs(static_cast<int>(charge));
    return magnitude >= raxoInternalConstChargeAbsMin && magnitude <= raxoInternalConstChargeAbsMax;
}

PAL::SmartPtr<DataSourceIntf> Scan::lockIntf(int32_t line) const {
    PAL::SmartPtr<DataSourceIntf> intf = m_intf.lock();
    if (!intf) throw PAL::AppError(static_cast<int32_t>(0x80040801), PAL::Message(0xC8020001), line, kSource);
    return intf;
}

namespace {

// The plug-in's stop request of a cancel flag (none without one).
StopRequest stopRequestOf(const CancelFlag* cancel) {
    if (cancel == nullptr) return StopRequest();
    return [cancel] { return cancel->isSet(); };
}

}  // namespace

bool Scan::hasSpectrumData(const CancelFlag* cancel) const {
    PAL::Mutex::ScopedLock hold(m_lock);
    if (m_cacheFilled) return m_hasSpectrumData;
    const PAL::SmartPtr<DataSourceIntf> intf = lockIntf(172);
    RawSpecInfo info;
    try {
        intf->callGetRawSpecInfo(m_header.id, info, stopRequestOf(cancel));
    } catch (const ReadStopped&) {
        throw TaskCancelledException();
    }
    const uint32_t points = static_cast<uint32_t>(info.pointCount);
    m_hasSpectrumData = info.centroided ? points >= 1 : points >= 5;
    m_cacheFilled = true;
    return m_hasSpectrumData;
}

DsSpectrumPtr Scan::rawSpectrum(const EventSocketPtr& socket, const CancelFlag* cancel) const {
    const PAL::SmartPtr<DataSourceIntf> intf = lockIntf(103);
    if (socket) {
        PAL::Message message(0x4C030008);
        message.arg(static_cast<unsigned int>(m_header.id), 0, 10).arg(m_header.retentionTime, 8, 'g');
        PAL::sendLog(socket, PAL::LogEvent::kDebug1, message);
    }
    DsSpectrumPtr raw;
    try {
        raw = intf->callGetRawSpectrum(m_header.id, socket, stopRequestOf(cancel));
    } catch (const ReadStopped&) {
        throw TaskCancelledException();
    }
    dropNonFinitePoints(raw, socket);
    return inMzOrder(raw, socket);
}

// The one place where points of every plug-in enter the engine: a point whose m/z or
// intensity is not finite would turn every later grid and sum into garbage or undefined
// conversions, so it is dropped here (with a warning naming the number dropped).
void Scan::dropNonFinitePoints(const DsSpectrumPtr& raw, const EventSocketPtr& socket) const {
    if (!raw || !raw->points) return;
    DsPointVector& points = *raw->points;
    const auto kept = std::remove_if(points.begin(), points.end(), [](const DsPoint& p) {
        return !std::isfinite(p.mz) || !std::isfinite(p.intensity);
    });
    const auto dropped = static_cast<uint32_t>(points.end() - kept);
    if (dropped == 0) return;
    points.erase(kept, points.end());
    if (socket) {
        PAL::sendLog(socket, PAL::LogEvent::kWarning,
                     PAL::Message(0x8C020080).arg(static_cast<unsigned int>(m_header.id)).arg(dropped));
    }
}

// Points out of m/z order (a format that allows any order, a converter or script that wrote
// them so) are taken in m/z order, equal m/z in their given order, with an event naming the
// scan: nothing is lost, and every later step sees them as if they had come in order. A record
// the plug-in keeps (one it hands out on every call, or whose points it shares) is left as it
// is, and the sorted points go into a copy; a record that no one else holds is sorted where it
// lies, so that a scan of millions of points costs no second copy of them.
DsSpectrumPtr Scan::inMzOrder(const DsSpectrumPtr& raw, const EventSocketPtr& socket) const {
    if (!raw || !raw->points || mzAscending(*raw->points)) return raw;
    const bool kept = raw.useCount() != 1 || raw->points.useCount() != 1;
    DsSpectrumPtr ordered = raw;
    if (kept) {
        ordered = DsSpectrumPtr(new DsSpectrum());
        ordered->formatCode = raw->formatCode;
        ordered->profileState = raw->profileState;
        ordered->stepValue = raw->stepValue;
        ordered->parameters = raw->parameters;
        *ordered->points = *raw->points;
    }
    sortByMz(*ordered->points);
    if (socket) {
        PAL::sendLog(socket, PAL::LogEvent::kInfo,
                     PAL::Message(0x4C020087).arg(static_cast<unsigned int>(m_header.id)));
    }
    return ordered;
}

PAL::SmartPtr<Spectrum> Scan::loadSpectrum(const ProcOpts& options, const EventSocketPtr& socket) const {
    return wrapSpectrum(rawSpectrum(socket), options, socket);
}

PAL::SmartPtr<Spectrum> Scan::wrapSpectrum(const DsSpectrumPtr& raw, const ProcOpts& options,
                                           const EventSocketPtr& socket) const {
    return PAL::SmartPtr<Spectrum>(new Spectrum(raw, m_header.scanType, m_header.precursorMz,
                                                m_header.precursorCharge, options, socket));
}

PAL::SmartPtr<Spectrum> Scan::spectrum(const ProcOpts& options, const EventSocketPtr& socket) const {
    PAL::SmartPtr<Spectrum> prepared = loadSpectrum(options, socket);
    prepared->prepare(socket);
    return prepared;
}

}  // namespace raxoeng
