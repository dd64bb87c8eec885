/*
 * Adds the precursor options of MS/MS scans to the shared level options. Lists cross the interface
 * as SAFEARRAYs of VARIANT: the getters build them from the state, and the charge source setter
 * parses the caller's array into a vector before it touches the state. The default charges are
 * kept as a sorted set that is written as a range and read back as a list, as its two ends, or as
 * a flag telling whether it has gaps.
 */
#include "fake_msms_options.h"

#include <algorithm>

#include "pal/app_error.h"
#include "pal/message.h"
#include "platform/com/safearray.h"

namespace propstest {

namespace {

// A one-dimensional SAFEARRAY of VARIANT with lower bound 0, one element per value.
template <class T>
SAFEARRAY* variantVector(const std::vector<T>& values, VARTYPE type) {
  // The caller owns the array. `type` must be VT_I2 or VT_I4, since no other type gets its value
  // filled in below.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    VARIANT element;
    VariantInit(&element);
    element.vt = type;
    if (type == VT_I2) element.iVal = static_cast<SHORT>(values[i]);
    if (type == VT_I4) element.lVal = static_cast<LONG>(values[i]);
    SafeArrayPutElement(array, &i, &element);
  }
  return array;
}

}  // namespace

FakeMSMSOptions::FakeMSMSOptions(std::shared_ptr<FakeOptionsState> state)
    : FakeLevelOptions(std::move(state), {IID_IMSMSProcessingOptions, IID_IMSMSProcessingOptions2},
                       IID_IMSMSProcessingOptions, &FakeOptionsState::msms, raxoAggregationMethodSum) {}

// Both interface versions get the same pointer, because IMSMSProcessingOptions2 extends
// IMSMSProcessingOptions. The cast is needed: the result is a void*, and the interface is not the
// first base of this class.
void* FakeMSMSOptions::findInterface(REFIID iid) {
  if (iid == IID_IMSMSProcessingOptions2 || iid == IID_IMSMSProcessingOptions || iid == IID_IDispatch) {
    return static_cast<IMSMSProcessingOptions2*>(this);
  }
  return findErrorInterface(iid);
}

HRESULT FakeMSMSOptions::get_PrecursorChargeSources(VARIANT* p) {
  ++state().calls;
  // The call is counted even when the pointer is null, but the hook runs only for a usable
  // pointer.
  if (p == nullptr) return E_POINTER;
  const HRESULT hook = callHook("get_PrecursorChargeSources", {});
  if (FAILED(hook)) return hook;
  // Initialised, not cleared: this is an output, so whatever it held before is not freed.
  VariantInit(p);
  if (state().chargeSourcesReply) {
    state().chargeSourcesReply(p);
    return S_OK;
  }
  p->parray = variantVector(state().chargeSources, VT_I4);
  // The same shape that chargeSourcesOf accepts, so a value read here can be written back.
  p->vt = VT_ARRAY | VT_VARIANT;
  return S_OK;
}

std::vector<LONG> FakeMSMSOptions::chargeSourcesOf(const VARIANT& value) {
  if ((value.vt & VT_ARRAY) == 0) _com_issue_error(E_INVALIDARG);
  // With VT_BYREF the VARIANT holds a pointer to the array pointer, and either of the two may be
  // null.
  SAFEARRAY* array = (value.vt & VT_BYREF) != 0 ? (value.pparray != nullptr ? *value.pparray : nullptr) : value.parray;
  if (array == nullptr || SafeArrayGetDim(array) != 1) _com_issue_error(E_INVALIDARG);
  VARTYPE type = VT_EMPTY;
  // The elements must be VARIANTs; a plain array of VT_I4 is refused even though its numbers would
  // fit.
  if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_VARIANT) _com_issue_error(E_INVALIDARG);
  LONG lower = 0;
  // Starting at 0 and -1 makes the loop run zero times if the bounds are not filled in. An empty
  // array also passes and gives an empty list.
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  std::vector<LONG> sources;
  // Runs from the array's own lower bound, so an array with bounds 1 to 2 is read as well as one
  // with 0 to 1.
  for (LONG i = lower; i <= upper; ++i) {
    com::VariantHolder element;
    const HRESULT got = SafeArrayGetElement(array, &i, element.get());
    if (FAILED(got)) _com_issue_error(got);
    // Empty elements are skipped, not refused: an empty one followed by raxoChargeSourceFile gives
    // a list of one source.
    if (element->vt == VT_EMPTY) continue;
    // Converted in place, so other types that can be turned into a number, such as VT_I2, are
    // accepted too.
    const HRESULT converted = VariantChangeType(element.get(), element.get(), 0, VT_I4);
    if (FAILED(converted)) _com_issue_error(converted);
    const LONG source = element->lVal;
    if (source != raxoChargeSourceFile && source != raxoChargeSourceSurveyScan) failValue();
    // The order of the list is its priority, so a source may appear only once.
    if (std::find(sources.begin(), sources.end(), source) != sources.end()) {
      throw PAL::AppError(int32_t(0x8004041D), PAL::Message(0xC801001D), __LINE__, "fake_options");
    }
    sources.push_back(source);
  }
  return sources;
}

HRESULT FakeMSMSOptions::put_PrecursorChargeSources(VARIANT v) {
  // Copied before `write` runs, so that a value refused later is recorded too.
  VariantCopy(state().sentChargeSources.put(), &v);
  // The assignment happens only after the whole array has been parsed; an error at any element
  // leaves the previous list in place.
  return write("PrecursorChargeSources", iid(), [&] { state().chargeSources = chargeSourcesOf(v); });
}

HRESULT FakeMSMSOptions::get_PrecursorDefaultCharges(VARIANT* p) {
  ++state().calls;
  if (p == nullptr) return E_POINTER;
  const HRESULT hook = callHook("get_PrecursorDefaultCharges", {});
  if (FAILED(hook)) return hook;
  VariantInit(p);
  p->parray = variantVector(std::vector<SHORT>(state().defaultCharges.begin(), state().defaultCharges.end()), VT_I2);
  p->vt = VT_ARRAY | VT_VARIANT;
  return S_OK;
}

// The error is raised inside the lambda, so the call goes through `write` like the other setters
// and the charges stay as they are.
HRESULT FakeMSMSOptions::put_PrecursorDefaultCharges(VARIANT) {
  // Not part of what the pages use: they write the range through SetPrecursorDefaultChargeRange.
  return write("PrecursorDefaultCharges", iid(), [] { _com_issue_error(E_NOTIMPL); });
}

HRESULT FakeMSMSOptions::put_PrecursorMZTolerance(double v) {
  return write("PrecursorMZTolerance", iid(), [&] {
    checkRange("PrecursorMZTolerance", v, 0.0, 100.0);
    state().precursorMzTolerance = v;
  }, v);
}

HRESULT FakeMSMSOptions::put_IgnoreSingleChargedPrecursor(VARIANT_BOOL v) {
  // Any value other than VARIANT_FALSE counts as set, so 1 is stored as true just like
  // VARIANT_TRUE (-1).
  return write("IgnoreSingleChargedPrecursor", iid(), [&] { state().ignoreSingly = v != VARIANT_FALSE; }, v);
}

HRESULT FakeMSMSOptions::put_RedeterminePrecursorMZ(VARIANT_BOOL v) {
  return write("RedeterminePrecursorMZ", iid(), [&] { state().redetermineMz = v != VARIANT_FALSE; }, v);
}

HRESULT FakeMSMSOptions::put_UsePrecursorAsMaxCharge(VARIANT_BOOL v) {
  return write("UsePrecursorAsMaxCharge", iid(), [&] { state().usePrecursorAsMaxCharge = v != VARIANT_FALSE; }, v);
}

HRESULT FakeMSMSOptions::get_PrecursorDefChgRangeComplete(VARIANT_BOOL* p) {
  const std::set<SHORT>& charges = state().defaultCharges;
  // The set is sorted and free of duplicates, so it has no gaps when its span equals its size: {2,
  // 3} gives 3 - 2 + 1 = 2 and is complete, {2, 4} gives 3 against 2 and is not. The empty test
  // must come first, because an empty set has no ends to read.
  const bool complete =
      charges.empty() || static_cast<size_t>(*charges.rbegin() - *charges.begin() + 1) == charges.size();
  return readFlag("PrecursorDefChgRangeComplete", p, complete);
}

HRESULT FakeMSMSOptions::get_MinPrecursorDefaultCharge(SHORT* p) {
  // An empty set is reported as 0, which lies below the setter's lower limit of 1.
  return read("MinPrecursorDefaultCharge", p, state().defaultCharges.empty() ? 0 : *state().defaultCharges.begin());
}

HRESULT FakeMSMSOptions::get_MaxPrecursorDefaultCharge(SHORT* p) {
  return read("MaxPrecursorDefaultCharge", p, state().defaultCharges.empty() ? 0 : *state().defaultCharges.rbegin());
}

HRESULT FakeMSMSOptions::SetPrecursorDefaultChargeRange(SHORT sMin, SHORT sMax) {
  return write("SetPrecursorDefaultChargeRange", IID_IMSMSProcessingOptions2, [&] {
    checkOrder(sMin, sMax);
    checkRange("PrecursorDefaultCharge", long{sMin}, 1L, 40L);
    checkRange("PrecursorDefaultCharge", long{sMax}, 1L, 40L);
    // Cleared only after all checks, so a refused range keeps the old charges.
    state().defaultCharges.clear();
    // Both ends are included: 2 and 4 give {2, 3, 4}. The limit of 40 keeps the SHORT counter far
    // from overflow.
    for (SHORT charge = sMin; charge <= sMax; ++charge) state().defaultCharges.insert(charge);
  }, sMin, sMax);
}

}  // namespace propstest
