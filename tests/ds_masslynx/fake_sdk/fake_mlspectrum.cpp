// The fake spectrum: its points as given; centroiding leaves them as they are, or throws
// as the fixture says.

#include <stdexcept>

#include "fake_sdk.h"

namespace {
int g_measureCalls = 0;
int g_measureCallsWithoutSmoothing = 0;
// The one parameter set the plug-in must centroid with (smoothing may be off on a retry).
bool isFixedSet(const MassMeasurePars& p) {
    return p.background.percentBelow == 40 && p.background.polyOrder == 0 && p.smooth.type == 2 &&
           p.smooth.count == 1 && p.smooth.width == 2 && p.center.type == 2 && p.center.minWidth == 2 &&
           p.center.topPercent == 80 && p.doSubtract && !p.doTofAcm;
}

}  // namespace

FAKE_EXPORT MLSpectrum* MLSpectrum_create() { return new MLSpectrum(); }

FAKE_EXPORT void MLSpectrum_destroy(MLSpectrum* s) { delete s; }

FAKE_EXPORT int32_t MLSpectrum_pointCount(const MLSpectrum* s) {
    return static_cast<int32_t>(s->pointCountAnswer != kNoAnswer ? s->pointCountAnswer : s->masses.size());
}

FAKE_EXPORT const float* MLSpectrum_masses(const MLSpectrum* s) { return s->masses.empty() ? nullptr : s->masses.data(); }

FAKE_EXPORT const float* MLSpectrum_intensities(const MLSpectrum* s) {
    return s->intensities.empty() ? nullptr : s->intensities.data();
}

FAKE_EXPORT int32_t MLSpectrum_MassMeasure(MLSpectrum* s, const MassMeasurePars* pars, bool) {
    ++g_measureCalls;
    if (!pars->doSmooth) ++g_measureCallsWithoutSmoothing;
    if (!isFixedSet(*pars)) return 1;
    if (s->throwMode == 2 || (s->throwMode == 1 && pars->doSmooth)) throw std::runtime_error("centroiding failed");
    return s->measureResult;
}

// Test access: centroiding calls in all and those made with smoothing off.
FAKE_EXPORT void FakeSdk_massMeasureCounts(int* calls, int* withoutSmoothing) {
    *calls = g_measureCalls;
    *withoutSmoothing = g_measureCallsWithoutSmoothing;
}
