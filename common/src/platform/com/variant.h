#pragma once
// VARIANT of OLE Automation and its operations.
//
// VariantInit makes VT_EMPTY. VariantClear frees what the variant owns (BSTR, array, a
// reference on an interface; nothing for VT_BYREF) and leaves VT_EMPTY. VariantCopy makes a
// deep copy (new BSTR, copied array, added reference; a VT_BYREF variant copies the reference).
// VariantCopyInd copies the value a VT_BYREF variant refers to.
//
// A VT_BYREF|VT_VARIANT source is followed exactly one level, by VariantCopyInd and
// VariantChangeType alike: when the variant it refers to is itself by reference (itself, for
// instance), the call gives DISP_E_BADVARTYPE.
//
// VariantChangeType converts between the scalar types, BSTR, VT_EMPTY, VT_NULL and the
// interface types, as Automation does: numbers out of the target's range (NaN and the
// infinities for every integer, currency and date target; dates outside the years 100 to
// 9999) give DISP_E_OVERFLOW, text that is not a number of the target's kind DISP_E_TYPEMISMATCH, other
// impossible conversions DISP_E_TYPEMISMATCH, an unknown type DISP_E_BADVARTYPE. Numbers are
// read and written locale-independently; reals convert to integers rounding half to even.
// Booleans are -1 (true) and 0 (false); text "True"/"False" (any case) or a number converts to
// a boolean. The destination may be the source; on failure the destination is unchanged.

#include "platform/com/com_base.h"

#include <cstddef>

struct SAFEARRAY;
struct IDispatch;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_USERDEFINED = 29,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1;
  uint16_t wReserved2;
  uint16_t wReserved3;
  union {
    int64_t llVal;
    int32_t lVal;
    uint8_t bVal;
    int16_t iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    uint8_t* pbVal;
    int16_t* piVal;
    int32_t* plVal;
    int64_t* pllVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    CY* pcyVal;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
    char cVal;
    uint16_t uiVal;
    uint32_t ulVal;
    uint64_t ullVal;
    int32_t intVal;
    uint32_t uintVal;
    char* pcVal;
    uint16_t* puiVal;
    uint32_t* pulVal;
    uint64_t* pullVal;
    int32_t* pintVal;
    uint32_t* puintVal;
  };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType.
constexpr uint16_t VARIANT_NOVALUEPROP = 0x1;
constexpr uint16_t VARIANT_ALPHABOOL = 0x2;

void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, uint16_t flags, VARTYPE vt);

namespace com {
// Bytes of the value of a scalar, text or interface type `vt` (what a VT_BYREF of it points at).
size_t variantScalarSize(VARTYPE vt);
}  // namespace com
