// The fake processing parameters: plain records.

#include "fake_sdk.h"

// The name argument is ignored. Records start with values that differ from the set
// MLSpectrum_MassMeasure accepts, so a setter the plug-in leaves out shows up as a result of 1.
FAKE_EXPORT BackGroundSubPars* BackGroundSubPars_create(const char*) { return new BackGroundSubPars(); }
FAKE_EXPORT void BackGroundSubPars_destroy(BackGroundSubPars* p) { delete p; }
FAKE_EXPORT void BackGroundSubPars_setPercentBelow(BackGroundSubPars* p, int32_t v) { p->percentBelow = v; }
// The order starts at -1, so the required 0 has to be set explicitly.
FAKE_EXPORT void BackGroundSubPars_setPolyOrder(BackGroundSubPars* p, int32_t v) { p->polyOrder = v; }

// Starts with all zeros; type 2, count 1 and width 2 are required.
FAKE_EXPORT SmoothPars* SmoothPars_create(const char*) { return new SmoothPars(); }
FAKE_EXPORT void SmoothPars_destroy(SmoothPars* p) { delete p; }
FAKE_EXPORT void SmoothPars_setSmoothType(SmoothPars* p, int32_t v) { p->type = v; }
FAKE_EXPORT void SmoothPars_setNumberOfSmooths(SmoothPars* p, int32_t v) { p->count = v; }
FAKE_EXPORT void SmoothPars_setSmoothWidth(SmoothPars* p, int32_t v) { p->width = v; }

// Also starts with zeros; type 2, minimum width 2 and top 80 percent are required.
FAKE_EXPORT CenterPars* CenterPars_create(const char*) { return new CenterPars(); }
FAKE_EXPORT void CenterPars_destroy(CenterPars* p) { delete p; }
FAKE_EXPORT void CenterPars_setCenterType(CenterPars* p, int32_t v) { p->type = v; }
FAKE_EXPORT void CenterPars_setMinPeakWidthChannels(CenterPars* p, int32_t v) { p->minWidth = v; }
FAKE_EXPORT void CenterPars_setTopPercent(CenterPars* p, int32_t v) { p->topPercent = v; }

FAKE_EXPORT MassMeasurePars* MassMeasurePars_create(const char*, bool) { return new MassMeasurePars(); }
FAKE_EXPORT void MassMeasurePars_destroy(MassMeasurePars* p) { delete p; }
// This and the next two setters copy the record. It can be destroyed afterwards, but changes made
// to it later do not arrive here.
FAKE_EXPORT void MassMeasurePars_setCenterPars(MassMeasurePars* p, const CenterPars* v) { p->center = *v; }
FAKE_EXPORT void MassMeasurePars_setSmoothPars(MassMeasurePars* p, const SmoothPars* v) { p->smooth = *v; }
FAKE_EXPORT void MassMeasurePars_setBackGroundSubPars(MassMeasurePars* p, const BackGroundSubPars* v) {
    p->background = *v;
}
// Not part of the required set, which lets a second attempt run without smoothing.
FAKE_EXPORT void MassMeasurePars_setDoSmooth(MassMeasurePars* p, bool v) { p->doSmooth = v; }
FAKE_EXPORT void MassMeasurePars_setDoSubtract(MassMeasurePars* p, bool v) { p->doSubtract = v; }
// The flag starts as true and has to be switched off.
FAKE_EXPORT void MassMeasurePars_setDoTofAcm(MassMeasurePars* p, bool v) { p->doTofAcm = v; }
