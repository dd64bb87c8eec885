// The fake MS/MS interface: precursors from the fixture.

#include <cstring>

#include "fake_sdk.h"

FAKE_EXPORT MLRawMSMSInterface* MLRawMSMSInterface_create(MLRawDataCluster* c, bool) { return new MLRawMSMSInterface{c}; }

FAKE_EXPORT void MLRawMSMSInterface_destroy(MLRawMSMSInterface* m) { delete m; }

// The flag is written even if the fixture sets a failure code for "survey".
FAKE_EXPORT int32_t MLRawMSMSInterface_hasSurveyData(MLRawMSMSInterface* m, bool* survey) {
    *survey = m->cluster->survey;
    return m->cluster->failure("survey");
}

// Function and scan are zero-based and checked before use: a bad function gives 14, a bad scan 16.
// A scan line without a precursor yields 0.
FAKE_EXPORT int32_t MLRawMSMSInterface_getPrecursorMass(MLRawMSMSInterface* m, int32_t f, int32_t scan, float* mass) {
    const MLRawDataCluster& c = *m->cluster;
    if (!c.validFunction(f)) return 14;
    if (scan < 0 || static_cast<std::size_t>(scan) >= c.functions[f].scans.size()) return 16;
    *mass = c.functions[f].scans[scan].precursor;
    return c.failure("precursormass");
}

// The number comes from the "precursors" statement and is not derived from the scans.
FAKE_EXPORT int32_t MLRawMSMSInterface_getPrecursorCount(MLRawMSMSInterface* m, int32_t f, int32_t* count, bool) {
    if (!m->cluster->validFunction(f)) return 14;
    *count = m->cluster->functions[f].precursorCount;
    return 0;
}

// Fills just the m/z of the first record, whatever count was reported, so the caller must pass
// room for at least one.
FAKE_EXPORT int32_t MLRawMSMSInterface_getPrecursorsNoSurvey(MLRawMSMSInterface* m, int32_t f, MSMSPrecursor* records,
                                                             int32_t, int32_t, bool) {
    if (!m->cluster->validFunction(f)) return 14;
    const float mz = m->cluster->functions[f].noSurveyMz;
    // The record is raw bytes with the m/z as a float at offset 20; memcpy writes it without
    // relying on alignment.
    std::memcpy(records[0].bytes + 20, &mz, sizeof(mz));
    return 0;
}
