/*
 * Holds optional settings for opening a data source, each paired with a flag that tells whether it
 * was set. Setters check the value before storing it, getters throw while the flag is off, and
 * openParams packs the values that are set into one structure for the plug-in.
 */
#include "eng/datasource_params.h"

#include "pal/app_error.h"

#include <cmath>

namespace raxoeng {
namespace {

const char* const kSource = "datasource_params";

[[noreturn]] void appError(uint32_t hresult, uint32_t messageId, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

void requireSet(bool set, int32_t line) {
    // Reading an unset value is an error rather than a default, so callers ask the matching is-set
    // method first.
    if (!set) appError(0x8004041A, 0xC801001A, line);
}

}  // namespace

void DataSourceParams::setScanType(const ScanType& type) {
    m_scanType = type;
    m_scanTypeSet = true;
}

void DataSourceParams::setPrecursorMz(double mz) {
    // Written as a negated condition so that NaN is refused too: every comparison with NaN is
    // false. Infinity passes the first test and is caught by isfinite.
    if (!(mz > 0.0 && std::isfinite(mz))) appError(0x8004080D, 0xC802000D, 84);
    m_precursorMz = mz;
    m_precursorMzSet = true;
}

void DataSourceParams::setPrecursorCharge(int16_t charge) {
    // Widened to 32 bits before negating, so -32768 becomes 32768 without overflow. The limits
    // apply to the magnitude, so both signs are accepted.
    const int32_t magnitude = charge < 0 ? -int32_t(charge) : int32_t(charge);
    if (magnitude < raxoInternalConstChargeAbsMin || magnitude > raxoInternalConstChargeAbsMax)
        appError(0x8004080E, 0xC802000E, 116);
    m_precursorCharge = charge;
    m_precursorChargeSet = true;
}

void DataSourceParams::setCentroided(bool centroided) {
    m_centroided = centroided;
    m_centroidedSet = true;
}

ScanType DataSourceParams::scanType() const {
    requireSet(m_scanTypeSet, 47);
    return m_scanType;
}

double DataSourceParams::precursorMZ() const {
    requireSet(m_precursorMzSet, 72);
    return m_precursorMz;
}

int16_t DataSourceParams::precursorCharge() const {
    requireSet(m_precursorChargeSet, 103);
    return m_precursorCharge;
}

bool DataSourceParams::isCentroided() const {
    requireSet(m_centroidedSet, 135);
    return m_centroided;
}

OpenParams DataSourceParams::openParams() const {
    OpenParams params;
    // A flag is raised only for a value that was set; other fields keep the defaults of
    // OpenParams. The flags tell a centroided value set to false apart from one left unset.
    if (m_scanTypeSet) {
        params.scanType = m_scanType;
        params.flags |= OpenParams::kScanTypeSet;
    }
    if (m_precursorMzSet) {
        params.precursorMz = m_precursorMz;
        params.flags |= OpenParams::kPrecursorMzSet;
    }
    if (m_precursorChargeSet) {
        params.precursorCharge = m_precursorCharge;
        params.flags |= OpenParams::kPrecursorChargeSet;
    }
    if (m_centroidedSet) {
        params.centroided = m_centroided;
        params.flags |= OpenParams::kCentroidedSet;
    }
    return params;
}

}  // namespace raxoeng
