/*
 * Chooses which record supplies a scan's mass range, bins per point and calibration, with a fixed
 * fallback where none does.
 */
#include "wiff_records.h"

namespace raxoeng {

double WiffExperiment::startMass() const {
    // ExperimentHeaderEx wins over the main header, and -1.0 tells callers that no full range is
    // known.
    if (headerEx.read) return headerEx.start;
    if (header.read && header.version == 2) return header.start;
    return -1.0;
}

double WiffExperiment::stopMass() const {
    if (headerEx.read) return headerEx.stop;
    if (header.read && header.version == 2) return header.stop;
    return -1.0;
}

int32_t WiffExperiment::binsSummed() const {
    if (headerEx.read && headerEx.binsSummed != 0) return headerEx.binsSummed;
    return 1;
}

WiffTofCalibration::Entry WiffTofCalibration::forScan(uint32_t index) const {
    const Entry defaults{a, t0, 0};
    if (single != 0) return defaults;
    if (index < entries.size()) return entries[index].ignore != 0 ? defaults : entries[index];
    // Scans past the list reuse its last entry: with 3 entries, scan 7 gets the third.
    if (!entries.empty()) return entries.back();
    return defaults;
}

}  // namespace raxoeng
