#pragma once
// The fixed parameter set with which the plug-in asks the SDK to centroid a spectrum:
// background subtraction (40 % below, polynomial order 0), smoothing (type 2, one pass,
// width 2), centring (type 2, minimum peak width 2 channels, top 80 %), with smoothing
// and subtraction on and TOF correction off. Each part is built with no settings file.

#include "mlraw_api.h"
#include "sdk_object.h"

namespace raxoeng {

class CentroidParams {
public:
    CentroidParams();

    // Switches smoothing on or off (the retry of a centroiding call turns it off).
    void setDoSmooth(bool value);
    const MassMeasurePars* get() const { return m_massMeasure.get(); }

private:
    SdkObject<BackGroundSubPars> m_background;
    SdkObject<SmoothPars> m_smooth;
    SdkObject<CenterPars> m_center;
    SdkObject<MassMeasurePars> m_massMeasure;
};

}  // namespace raxoeng
