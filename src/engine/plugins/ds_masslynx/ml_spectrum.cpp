/*
 * Holds one SDK spectrum and gives checked access to its points. pointCount() validates the count
 * and both arrays, so call it before reading through masses() or intensities(), which pass the
 * SDK's pointers on unchecked. centroid() changes the same object, so count and pointers must be
 * fetched again afterwards.
 */
#include "ml_spectrum.h"

#include "centroid_params.h"
#include "masslynx_sdk.h"

namespace raxoeng {
namespace {

constexpr int32_t kInvalidBufferSize = 33;

// One centroiding attempt; false when the SDK threw.
bool tryMassMeasure(MLSpectrum* spectrum, const CentroidParams& params, int32_t& result) {
    try {
        result = MassLynxSdk::entries().massMeasure(spectrum, params.get(), true);
        return true;
    } catch (...) {
        // Whatever the SDK throws ends this attempt only; the caller decides what follows.
        return false;
    }
}

}  // namespace

MlSpectrum::MlSpectrum()
    : m_spectrum(MassLynxSdk::entries().spectrumCreate(), MassLynxSdk::entries().spectrumDestroy) {}

int32_t MlSpectrum::pointCount() const {
    const MassLynxEntries& e = MassLynxSdk::entries();
    const int32_t count = e.spectrumPointCount(m_spectrum.get());
    if (count < 0 || count > kMaxPoints) throw MassLynxError(kInvalidBufferSize);
    // Null arrays are accepted for an empty spectrum, as there is nothing to read.
    if (count > 0 && (e.spectrumMasses(m_spectrum.get()) == nullptr ||
                      e.spectrumIntensities(m_spectrum.get()) == nullptr))
        throw MassLynxError(kInvalidBufferSize);
    return count;
}

const float* MlSpectrum::masses() const { return MassLynxSdk::entries().spectrumMasses(m_spectrum.get()); }

const float* MlSpectrum::intensities() const { return MassLynxSdk::entries().spectrumIntensities(m_spectrum.get()); }

void MlSpectrum::centroid() {
    CentroidParams params;
    int32_t result = 0;
    // Only an exception leads to the second attempt. An attempt that returns a non-zero code is
    // not repeated; its code goes straight to the check below.
    if (!tryMassMeasure(m_spectrum.get(), params, result)) {
        params.setDoSmooth(false);
        if (!tryMassMeasure(m_spectrum.get(), params, result)) result = 0;
    }
    MassLynxError::check(result);
}

}  // namespace raxoeng
