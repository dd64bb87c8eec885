/*
 * Exposes the engine options of MS level 2 through two COM interfaces, the second adding the
 * default charge range. The values shared with the MS block are forwarded to the base class; the
 * precursor settings are read and changed here with the same read() and change() calls and the
 * base's scan type. Two settings are lists, which travel as arrays inside a VARIANT and so have
 * their own read path, readArray().
 */
#include "msms_processing_options.h"

#include "variant_array.h"

#include <set>
#include <vector>

namespace raxoapi {

using raxoeng::ProcOpts;

namespace {
const IID& kItf = IID_IMSMSProcessingOptions;
// Members that belong to the second interface must pass this id, and the others kItf, so that a
// call is run under the interface that declares it.
const IID& kItf2 = IID_IMSMSProcessingOptions2;
}  // namespace

MSMSProcessingOptions::MSMSProcessingOptions()
    : LevelOptionsView(CLSID_MSMSProcessingOptions, {IID_IMSMSProcessingOptions2, IID_IMSMSProcessingOptions}, 2) {}

void* MSMSProcessingOptions::findInterface(REFIID iid) {
  // One pointer answers all three ids. This holds only while IMSMSProcessingOptions2 derives from
  // IMSMSProcessingOptions, whose methods then come first in the same vtable.
  if (iid == IID_IMSMSProcessingOptions2 || iid == IID_IMSMSProcessingOptions || iid == IID_IDispatch)
    return static_cast<IMSMSProcessingOptions2*>(this);
  return findFrameInterface(iid, false);
}

HRESULT MSMSProcessingOptions::get_UncentroidingHalfWidth(double* pVal) { return halfWidth(kItf, pVal); }
HRESULT MSMSProcessingOptions::put_UncentroidingHalfWidth(double newVal) { return setHalfWidth(kItf, newVal); }
HRESULT MSMSProcessingOptions::get_UncentroidingPointsPerDa(LONG* pVal) { return uncentroidingPoints(kItf, pVal); }
HRESULT MSMSProcessingOptions::put_UncentroidingPointsPerDa(LONG newVal) {
  return setUncentroidingPoints(kItf, newVal);
}
HRESULT MSMSProcessingOptions::get_RegriddingPointsPerDa(LONG* pVal) { return regriddingPoints(kItf, pVal); }
HRESULT MSMSProcessingOptions::put_RegriddingPointsPerDa(LONG newVal) { return setRegriddingPoints(kItf, newVal); }
HRESULT MSMSProcessingOptions::get_AggregationMethod(raxoAggregationMethod_e* pVal) {
  return aggregation(kItf, pVal);
}
HRESULT MSMSProcessingOptions::put_AggregationMethod(raxoAggregationMethod_e newVal) {
  return setAggregation(kItf, newVal);
}
HRESULT MSMSProcessingOptions::get_MinPeakCount(LONG* pVal) { return minPeakCount(kItf, pVal); }
HRESULT MSMSProcessingOptions::put_MinPeakCount(LONG newVal) { return setMinPeakCount(kItf, newVal); }
HRESULT MSMSProcessingOptions::get_MaxPeakCharge(SHORT* pVal) { return maxPeakCharge(kItf, pVal); }
HRESULT MSMSProcessingOptions::put_MaxPeakCharge(SHORT newVal) { return setMaxPeakCharge(kItf, newVal); }

// The counterpart of read() for array values: `fill` writes straight into the caller's VARIANT
// instead of returning a value. A null pVal is answered before `fill` runs.
template <class Fill>
HRESULT MSMSProcessingOptions::readArray(VARIANT* pVal, Fill&& fill) {
  if (pVal == nullptr) return E_POINTER;
  // Sets the type to VT_EMPTY before anything can fail, so a `fill` that raises early leaves a
  // valid empty VARIANT. VariantInit does not free earlier contents; the caller must pass a
  // VARIANT that owns nothing.
  VariantInit(pVal);
  return errors().run(kItf, [&] {
    fill(*pVal);
    return S_OK;
  });
}

HRESULT MSMSProcessingOptions::get_PrecursorChargeSources(VARIANT* pVal) {
  return readArray(pVal, [&](VARIANT& out) {
    // The options are fetched inside the callback, so an exception raised while reaching them
    // falls under errors().run.
    const std::vector<int32_t> sources = readOptions().precursorChargeSources(scanType());
    putVariantVector(&out, sources.size(), [&](size_t i, VARIANT& element) {
      // The type tag and the union member must agree: VT_I4 goes with lVal here, VT_I2 with iVal
      // for the charges below.
      element.vt = VT_I4;
      element.lVal = sources[i];
    });
  });
}

HRESULT MSMSProcessingOptions::put_PrecursorChargeSources(VARIANT newVal) {
  // The list goes to the engine without passing through a set, so this method neither sorts it nor
  // drops duplicates. The array is converted before the setter is entered, so a conversion that
  // raises changes nothing.
  return change(kItf, [&](ProcOpts& o) { o.setPrecursorChargeSources(scanType(), integerElements(newVal, VT_I4)); });
}

HRESULT MSMSProcessingOptions::get_PrecursorDefaultCharges(VARIANT* pVal) {
  return readArray(pVal, [&](VARIANT& out) {
    const std::set<int16_t> charges = readOptions().precursorDefaultCharges(scanType());
    // A set has no access by index, which the element callback needs, so it is copied to a vector.
    // The charges therefore come out in ascending order without duplicates.
    const std::vector<int16_t> ordered(charges.begin(), charges.end());
    putVariantVector(&out, ordered.size(), [&](size_t i, VARIANT& element) {
      element.vt = VT_I2;
      element.iVal = ordered[i];
    });
  });
}

HRESULT MSMSProcessingOptions::put_PrecursorDefaultCharges(VARIANT newVal) {
  return change(kItf, [&](ProcOpts& o) {
    std::set<int16_t> charges;
    // The elements arrive as int32_t and are narrowed to the engine's charge type. The set sorts
    // them and merges duplicates: an input of 3, 2, 3 reaches the engine as 2, 3.
    for (int32_t charge : integerElements(newVal, VT_I2)) charges.insert(static_cast<int16_t>(charge));
    o.setPrecursorDefaultCharges(scanType(), charges);
  });
}

HRESULT MSMSProcessingOptions::get_PrecursorMZTolerance(double* pVal) {
  return read(kItf, pVal, [&](const ProcOpts& o) { return o.precursorMZTolerance(scanType()); });
}

HRESULT MSMSProcessingOptions::put_PrecursorMZTolerance(double newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setPrecursorMZTolerance(scanType(), newVal); });
}

HRESULT MSMSProcessingOptions::get_IgnoreSingleChargedPrecursor(VARIANT_BOOL* pVal) {
  // COM's true is -1, not 1, so the engine's answer goes through flag() before it is stored as a
  // VARIANT_BOOL.
  return read(kItf, pVal, [&](const ProcOpts& o) { return flag(o.ignoreSingleChargedPrecursor(scanType())); });
}

HRESULT MSMSProcessingOptions::put_IgnoreSingleChargedPrecursor(VARIANT_BOOL newVal) {
  // Comparing with VARIANT_FALSE accepts any non-zero value as true, so a caller that passes 1
  // gets the same result as one that passes VARIANT_TRUE.
  return change(kItf, [&](ProcOpts& o) { o.setIgnoreSingleChargedPrecursor(scanType(), newVal != VARIANT_FALSE); });
}

HRESULT MSMSProcessingOptions::get_RedeterminePrecursorMZ(VARIANT_BOOL* pVal) {
  return read(kItf, pVal, [&](const ProcOpts& o) { return flag(o.redeterminePrecursorMZ(scanType())); });
}

HRESULT MSMSProcessingOptions::put_RedeterminePrecursorMZ(VARIANT_BOOL newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setRedeterminePrecursorMZ(scanType(), newVal != VARIANT_FALSE); });
}

HRESULT MSMSProcessingOptions::get_UsePrecursorAsMaxCharge(VARIANT_BOOL* pVal) {
  return read(kItf, pVal, [&](const ProcOpts& o) { return flag(o.usePrecursorAsMaxCharge(scanType())); });
}

HRESULT MSMSProcessingOptions::put_UsePrecursorAsMaxCharge(VARIANT_BOOL newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setUsePrecursorAsMaxCharge(scanType(), newVal != VARIANT_FALSE); });
}

HRESULT MSMSProcessingOptions::get_PrecursorDefChgRangeComplete(VARIANT_BOOL* pVal) {
  // From here on the members belong to the second interface and use kItf2.
  return read(kItf2, pVal, [&](const ProcOpts& o) { return flag(o.precursorDefChgRangeComplete(scanType())); });
}

HRESULT MSMSProcessingOptions::get_MinPrecursorDefaultCharge(SHORT* pVal) {
  return read(kItf2, pVal, [&](const ProcOpts& o) { return o.minPrecursorDefaultCharge(scanType()); });
}

HRESULT MSMSProcessingOptions::get_MaxPrecursorDefaultCharge(SHORT* pVal) {
  return read(kItf2, pVal, [&](const ProcOpts& o) { return o.maxPrecursorDefaultCharge(scanType()); });
}

HRESULT MSMSProcessingOptions::SetPrecursorDefaultChargeRange(SHORT sMin, SHORT sMax) {
  // Both bounds go to the engine in one call, so no state with only one of them replaced is
  // produced here. Their order is not compared in this method.
  return change(kItf2, [&](ProcOpts& o) { o.setPrecursorDefaultChargeRange(scanType(), sMin, sMax); });
}

}  // namespace raxoapi
