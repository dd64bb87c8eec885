#pragma once
// A spectrum object of the SDK, owned by the caller for one operation: filled by a read of
// the SDK, then read point by point or centroided in place.

#include <cstdint>

#include "mlraw_api.h"
#include "sdk_object.h"

namespace raxoeng {

class MlSpectrum {
public:
    // More points than this is taken for a damaged answer of the SDK.
    static constexpr int32_t kMaxPoints = 1 << 25;

    MlSpectrum();

    // The point count, checked: negative, above kMaxPoints, or points without their arrays
    // give MassLynxError 33 ("Invalid Buffer Size").
    int32_t pointCount() const;
    // The arrays of masses and intensities (valid for pointCount() points).
    const float* masses() const;
    const float* intensities() const;

    // Centroids the spectrum in place with the fixed parameter set. When the SDK throws,
    // it is tried once more without smoothing; when it throws again the spectrum is used
    // as that attempt left it. A non-zero result of an attempt that returned is
    // MassLynxError.
    void centroid();

    MLSpectrum* get() const { return m_spectrum.get(); }

private:
    SdkObject<MLSpectrum> m_spectrum;
};

}  // namespace raxoeng
