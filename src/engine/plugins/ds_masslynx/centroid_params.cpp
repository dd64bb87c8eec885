/*
 * Builds the background, smoothing and centring settings as separate SDK objects and joins them in
 * a mass-measure object, which is what get() hands out.
 */
#include "centroid_params.h"

#include "masslynx_sdk.h"

namespace raxoeng {

// Members are destroyed in reverse order of declaration, so the mass-measure object goes before
// the three parts it was given.
CentroidParams::CentroidParams()
    : m_background(MassLynxSdk::entries().backgroundCreate(nullptr), MassLynxSdk::entries().backgroundDestroy),
      m_smooth(MassLynxSdk::entries().smoothCreate(nullptr), MassLynxSdk::entries().smoothDestroy),
      m_center(MassLynxSdk::entries().centerCreate(nullptr), MassLynxSdk::entries().centerDestroy),
      m_massMeasure(MassLynxSdk::entries().massMeasureCreate(nullptr, false),
                    MassLynxSdk::entries().massMeasureDestroy) {
    const MassLynxEntries& e = MassLynxSdk::entries();
    e.backgroundSetPercentBelow(m_background.get(), 40);
    e.backgroundSetPolyOrder(m_background.get(), 0);
    e.smoothSetSmoothType(m_smooth.get(), 2);
    e.smoothSetNumberOfSmooths(m_smooth.get(), 1);
    e.smoothSetSmoothWidth(m_smooth.get(), 2);
    e.centerSetCenterType(m_center.get(), 2);
    e.centerSetMinPeakWidthChannels(m_center.get(), 2);
    e.centerSetTopPercent(m_center.get(), 80);
    // The parts are filled in before they are handed over, so the result does not depend on
    // whether the SDK copies them or refers to them.
    e.massMeasureSetCenterPars(m_massMeasure.get(), m_center.get());
    e.massMeasureSetSmoothPars(m_massMeasure.get(), m_smooth.get());
    e.massMeasureSetBackGroundSubPars(m_massMeasure.get(), m_background.get());
    e.massMeasureSetDoSmooth(m_massMeasure.get(), true);
    e.massMeasureSetDoSubtract(m_massMeasure.get(), true);
    e.massMeasureSetDoTofAcm(m_massMeasure.get(), false);
}

// Changes the switch alone and lasts until the next call.
void CentroidParams::setDoSmooth(bool value) { MassLynxSdk::entries().massMeasureSetDoSmooth(m_massMeasure.get(), value); }

}  // namespace raxoeng
