#pragma once
// Variants of one value each, made for the COM stand-in's tests. A text variant owns its BSTR
// (VariantClear frees it).

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <cstdint>

namespace comtest {

inline VARIANT text(const wchar_t* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value);
  return v;
}

inline VARIANT i4(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

inline VARIANT r4(float value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R4;
  v.fltVal = value;
  return v;
}

inline VARIANT r8(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

// Currency given as its value times 10000.
inline VARIANT cy(int64_t scaled) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_CY;
  v.cyVal.int64 = scaled;
  return v;
}

// A VT_BYREF variant of base type `vt` that refers to `target` (owned by the caller).
inline VARIANT reference(VARTYPE vt, void* target) {
  VARIANT v;
  VariantInit(&v);
  v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
  v.byref = target;
  return v;
}

}  // namespace comtest
