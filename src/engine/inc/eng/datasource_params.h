#pragma once
// Parameters a client attaches to a data-source specification before opening it: scan
// type, precursor m/z, precursor charge and centroided flag, each with a set flag. A value
// whose flag is down is never read: its getter fails with AppError 0x8004041A. A refused
// value leaves the previous value and flag as they were.

#include <cstdint>

#include "ds/types.h"

namespace raxoeng {

class DataSourceParams {
public:
    DataSourceParams() = default;

    void setScanType(const ScanType& type);
    // A value <= 0 is AppError 0x8004080D.
    void setPrecursorMz(double mz);
    // An absolute value outside 1..40 is AppError 0x8004080E.
    void setPrecursorCharge(int16_t charge);
    void setCentroided(bool centroided);

    ScanType scanType() const;
    double precursorMZ() const;
    int16_t precursorCharge() const;
    bool isCentroided() const;

    bool isScanTypeSet() const { return m_scanTypeSet; }
    bool isPrecursorMzSet() const { return m_precursorMzSet; }
    bool isPrecursorChargeSet() const { return m_precursorChargeSet; }
    bool isCentroidedSet() const { return m_centroidedSet; }

    // The open parameters handed to a plug-in: values whose flag is up, defaults elsewhere.
    OpenParams openParams() const;

private:
    ScanType m_scanType;
    bool m_scanTypeSet = false;
    double m_precursorMz = 0.0;
    bool m_precursorMzSet = false;
    int16_t m_precursorCharge = kUnknownCharge;
    bool m_precursorChargeSet = false;
    bool m_centroided = false;
    bool m_centroidedSet = false;
};

}  // namespace raxoeng
