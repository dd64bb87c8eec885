#pragma once
// SAFEARRAY of OLE Automation: arrays of one or more dimensions with bounds, a lock count and
// elements of one variant type.
//
// Dimensions are numbered from 1 (the first bound given to SafeArrayCreate) and an index
// vector names them in that order: indices[0] for dimension 1. Elements are laid out with the
// first dimension varying fastest. The descriptor keeps its bounds in reverse order, as
// Automation does (rgsabound[0] is the last dimension).
//
// Results: E_INVALIDARG for a null array or a bad dimension number, DISP_E_BADINDEX for an
// index outside the bounds, DISP_E_ARRAYISLOCKED for destroying or redimensioning a locked
// array, E_UNEXPECTED for unlocking an unlocked one, E_OUTOFMEMORY when memory is out. A failing
// call changes nothing. Elements of type BSTR, VARIANT and interfaces are owned: Put copies
// (a new BSTR, a variant copy, an added reference), Get hands out a copy the caller owns, and
// Destroy frees them.
//
// An array that holds itself through its VARIANT elements (at any depth) is a cycle that no
// copy can end: SafeArrayCopy, and so VariantCopy, refuse it with DISP_E_BADVARTYPE; while an
// array frees its elements it counts as locked, so such an element cannot destroy it from
// within.

#include "platform/com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims entries, last dimension first
};

constexpr USHORT FADF_AUTO = 0x0001;
constexpr USHORT FADF_STATIC = 0x0002;
constexpr USHORT FADF_EMBEDDED = 0x0004;
constexpr USHORT FADF_FIXEDSIZE = 0x0010;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

// A new array with `dims` dimensions (bounds[0] = dimension 1); null for an element type that
// arrays cannot hold, a dimension count of 0, or no memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Changes the last dimension (dimension cDims) to `bound`; elements beyond the new size are
// freed, new ones zeroed.
HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* bound);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
