// The fake spectrum interface: single scans and combinations of neighbouring scans (their
// points one after the other).

#include "fake_sdk.h"

namespace {

// The spectrum functions receive no cluster, so the configured answers are copied into the
// spectrum, where the point count and mass measurement calls read them.
void prepare(const MLRawDataCluster& c, MLSpectrum* s) {
    s->pointCountAnswer = c.pointCountAnswer;
    s->throwMode = c.throwMode;
    s->measureResult = c.failure("massmeasure");
}

}  // namespace

FAKE_EXPORT MLRawSpecInterface* MLRawSpecInterface_create(MLRawDataCluster* c) { return new MLRawSpecInterface{c}; }

FAKE_EXPORT void MLRawSpecInterface_destroy(MLRawSpecInterface* s) { delete s; }

// Points are appended and old ones are not cleared, so the caller should pass a fresh spectrum. On
// an error code the spectrum is left unchanged.
FAKE_EXPORT int32_t MLRawSpecInterface_getRawSpectrum(MLRawSpecInterface* s, int32_t f, int32_t scan, MLSpectrum* out) {
    const MLRawDataCluster& c = *s->cluster;
    if (!c.validFunction(f)) return 14;
    if (scan < 0 || static_cast<std::size_t>(scan) >= c.functions[f].scans.size()) return 16;
    if (const int32_t code = c.failure("raw")) return code;
    prepare(c, out);
    fakeAppendScan(c.functions[f].scans[scan], out);
    return 0;
}

FAKE_EXPORT int32_t MLRawSpecInterface_getCombinedSpec(MLRawSpecInterface* s, int32_t f, int32_t first, int32_t last,
                                                       float, MLSpectrum* out, const char*) {
    const MLRawDataCluster& c = *s->cluster;
    if (!c.validFunction(f)) return 14;
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= c.functions[f].scans.size()) return 17;
    // The key holds the first scan of the range: combining scans 2 to 4 looks up "combined:2".
    if (const int32_t code = c.failure("combined:" + std::to_string(first))) return code;
    prepare(c, out);
    // Nothing is merged or sorted: two scans with masses 100 and 200 give 100, 200, 100, 200.
    for (int32_t i = first; i <= last; ++i) fakeAppendScan(c.functions[f].scans[i], out);
    return 0;
}
