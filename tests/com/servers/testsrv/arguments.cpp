/*
 * Implements methods that between them use plain, optional, in/out and interface pointer
 * parameters, so that dispatch calls can be checked against simple results. The methods test their
 * pointers first and keep no state in the object.
 */
#include "arguments.h"

#include "module.h"
#include "platform/com/bstr.h"

Arguments::Arguments() : ObjectBase(&testModule()) {}

void* Arguments::findInterface(REFIID iid) {
  if (iid == IID_IArgs || iid == IID_IDispatch) return static_cast<IArgs*>(this);
  return nullptr;
}

HRESULT Arguments::Divide(LONG dividend, LONG divisor, LONG* quotient, VARIANT* remainder, VARIANT_BOOL* pExact) {
  if (quotient == nullptr || remainder == nullptr || pExact == nullptr) return E_POINTER;
  if (divisor == 0) return E_INVALIDARG;
  *quotient = dividend / divisor;
  // Initialised rather than cleared, because an [out] variant may arrive with arbitrary contents.
  VariantInit(remainder);
  remainder->vt = VT_I4;
  remainder->lVal = dividend % divisor;
  *pExact = remainder->lVal == 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Arguments::Append(BSTR* text, BSTR suffix, VARIANT times, LONG* pLength) {
  if (text == nullptr || pLength == nullptr) return E_POINTER;
  LONG count = 1;
  // A caller that leaves out an optional argument passes this error variant, and the count stays
  // 1. With times 2, "ab" and "cd" give "abcdcd" and length 6; a count of 0 or less leaves the
  // text as it was.
  if (!(times.vt == VT_ERROR && times.scode == DISP_E_PARAMNOTFOUND)) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &times, 0, VT_I4))) return DISP_E_TYPEMISMATCH;
    count = converted.lVal;
  }
  std::wstring result = com::bstrText(*text);
  for (LONG i = 0; i < count; ++i) result += com::bstrText(suffix);
  SysFreeString(*text);
  *text = com::allocBstr(result);
  *pLength = static_cast<LONG>(result.size());
  return S_OK;
}

HRESULT Arguments::Scale(VARIANT* value, double factor, VARIANT* previous) {
  if (value == nullptr || previous == nullptr) return E_POINTER;
  VARIANT number;
  VariantInit(&number);
  // Converting into a separate variant leaves both arguments untouched on failure. A Long 3 scaled
  // by 2.5 becomes the Double 7.5, while previous keeps the Long 3.
  if (FAILED(VariantChangeType(&number, value, 0, VT_R8))) return DISP_E_TYPEMISMATCH;
  VariantClear(previous);
  VariantCopy(previous, value);
  VariantClear(value);
  value->vt = VT_R8;
  value->dblVal = number.dblVal * factor;
  return S_OK;
}

HRESULT Arguments::Self(IArgs** self) {
  if (self == nullptr) return E_POINTER;
  AddRef();
  *self = this;
  return S_OK;
}
