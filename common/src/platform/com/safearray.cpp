/*
 * Implements SAFEARRAY on plain heap blocks: a descriptor with its element type stored just in
 * front, and a separate zeroed data block. Elements own what they refer to, so copyElement makes
 * an owned copy and releaseElements gives it up; element access goes through offsetOf, which turns
 * indices into a position. cLocks protects the data block: SafeArrayDestroy and SafeArrayRedim
 * refuse a locked array, since callers may hold pointers into it. A descriptor must come from
 * allocateDescriptor, because prefixOf reads the memory before it.
 */
#include "platform/com/safearray.h"

#include "platform/com/bstr.h"
#include "pal/huge_pages.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Kept in front of every descriptor: the element type.
struct Prefix {
  // Eight bytes for a two-byte type, so that the descriptor behind it stays aligned for its
  // pointer.
  uint64_t vt;
};

// 0 marks a type that arrays cannot hold; SafeArrayCreate refuses it, so cbElements is not 0 in an
// array it made and can be divided by.
size_t elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8: return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_DECIMAL: return sizeof(DECIMAL);
    default: return 0;
  }
}

USHORT featuresOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
  }
}

Prefix* prefixOf(SAFEARRAY* array) { return reinterpret_cast<Prefix*>(array) - 1; }

VARTYPE vartypeOf(SAFEARRAY* array) { return static_cast<VARTYPE>(prefixOf(array)->vt); }

// Bound of dimension `dim` (1-based, dimension 1 = first bound given at creation).
SAFEARRAYBOUND& boundOf(SAFEARRAY* array, UINT dim) { return array->rgsabound[array->cDims - dim]; }

// One dimension without elements makes the total 0, and such an array has no data block.
size_t totalElements(SAFEARRAY* array) {
  size_t total = 1;
  for (UINT d = 0; d < array->cDims; ++d) total *= array->rgsabound[d].cElements;
  return total;
}

// Frees what elements [first, first + count) own and zeroes them. The array is locked
// meanwhile: an element that holds the array itself (a cycle a caller built) cannot destroy it
// from within, as destroying a locked array is refused.
void releaseElements(SAFEARRAY* array, size_t first, size_t count) {
  auto* data = static_cast<unsigned char*>(array->pvData);
  if (data == nullptr) return;
  const VARTYPE vt = vartypeOf(array);
  ++array->cLocks;
  for (size_t i = first; i < first + count; ++i) {
    void* element = data + i * array->cbElements;
    if (vt == VT_BSTR) {
      SysFreeString(*static_cast<BSTR*>(element));
    } else if (vt == VT_VARIANT) {
      VariantClear(static_cast<VARIANT*>(element));
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      auto* unknown = *static_cast<IUnknown**>(element);
      if (unknown != nullptr) unknown->Release();
    }
    // A zeroed slot owns nothing, so releasing it a second time has no effect.
    std::memset(element, 0, array->cbElements);
  }
  --array->cLocks;
}

// The arrays this thread is copying, outermost first: an array that holds itself, at any
// depth, would otherwise be copied without end.
thread_local std::vector<const SAFEARRAY*> t_copying;

class CopyingArray {
 public:
  // Pushed and popped with the scope, so early returns from SafeArrayCopy also take the array off
  // the list.
  explicit CopyingArray(const SAFEARRAY* array) { t_copying.push_back(array); }
  ~CopyingArray() { t_copying.pop_back(); }
  CopyingArray(const CopyingArray&) = delete;
  CopyingArray& operator=(const CopyingArray&) = delete;
  static bool busy(const SAFEARRAY* array) {
    return std::find(t_copying.begin(), t_copying.end(), array) != t_copying.end();
  }
};

// Copies one element from `from` into the empty slot `to`, taking what it needs to own.
HRESULT copyElement(VARTYPE vt, size_t size, const void* from, void* to) {
  if (vt == VT_BSTR) {
    BSTR source = *static_cast<const BSTR*>(from);
    BSTR copy = nullptr;
    if (source != nullptr) {
      // Copied by byte length, so embedded NULs and odd byte counts survive.
      copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source));
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    *static_cast<BSTR*>(to) = copy;
    return S_OK;
  }
  if (vt == VT_VARIANT) {
    VariantInit(static_cast<VARIANT*>(to));
    return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    auto* unknown = *static_cast<IUnknown* const*>(from);
    if (unknown != nullptr) unknown->AddRef();
    *static_cast<IUnknown**>(to) = unknown;
    return S_OK;
  }
  std::memcpy(to, from, size);
  return S_OK;
}

// The offset counts elements, not bytes, and dimension 1 varies fastest. With 3 elements from 1 in
// dimension 1 and 4 from 0 in dimension 2, indices {2, 3} give 1 + 3 * 3 = 10.
HRESULT offsetOf(SAFEARRAY* array, const LONG* indices, size_t& offset) {
  if (array == nullptr || indices == nullptr) return E_INVALIDARG;
  size_t stride = 1;
  offset = 0;
  for (UINT dim = 1; dim <= array->cDims; ++dim) {
    const SAFEARRAYBOUND& bound = boundOf(array, dim);
    // Worked out in 64 bits, as a large index less a negative lower bound would overflow a LONG.
    const int64_t relative = static_cast<int64_t>(indices[dim - 1]) - bound.lLbound;
    if (relative < 0 || relative >= static_cast<int64_t>(bound.cElements)) return DISP_E_BADINDEX;
    offset += static_cast<size_t>(relative) * stride;
    stride *= bound.cElements;
  }
  return S_OK;
}

SAFEARRAY* allocateDescriptor(VARTYPE vt, UINT dims) {
  // SAFEARRAY already contains one bound, so dims - 1 more are added.
  const size_t bytes = sizeof(Prefix) + sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<unsigned char*>(std::calloc(1, bytes));
  if (block == nullptr) return nullptr;
  reinterpret_cast<Prefix*>(block)->vt = vt;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + sizeof(Prefix));
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = static_cast<USHORT>(featuresOf(vt) | FADF_HAVEVARTYPE);
  array->cbElements = static_cast<ULONG>(elementSize(vt));
  return array;
}

void freeDescriptor(SAFEARRAY* array) { std::free(prefixOf(array)); }

// Zeroed element storage; a large block (an array of millions of strings) is backed by huge
// pages, which it fills far faster than thousands of small ones.
void* allocateData(size_t count, size_t size) {
  // All-zero bytes are a valid empty element: a null BSTR or interface pointer, or a VARIANT of
  // type VT_EMPTY.
  void* data = std::calloc(count, size);
  if (data != nullptr) PAL::adviseHugePages(data, count * size);
  return data;
}

// Upper limit for one array's data, 2^40 bytes; it keeps the size products below from overflowing.
constexpr size_t kMaxBytes = size_t(1) << 40;

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  if (dims == 0 || dims > 64 || bounds == nullptr || elementSize(vt) == 0) return nullptr;
  size_t total = elementSize(vt);
  for (UINT d = 0; d < dims; ++d) {
    // Dividing the limit tests the product before it is formed. With 8-byte elements, a first
    // dimension of 2^32 - 1 brings the total to 2^35 - 8; a second of 64 allows at most 2^34, so
    // creation fails. A count of 0 skips the division and makes the total 0.
    if (bounds[d].cElements != 0 && total > kMaxBytes / bounds[d].cElements) return nullptr;
    total *= bounds[d].cElements;
  }
  SAFEARRAY* array = allocateDescriptor(vt, dims);
  if (array == nullptr) return nullptr;
  for (UINT d = 0; d < dims; ++d) array->rgsabound[dims - 1 - d] = bounds[d];
  // An array without elements keeps a null pvData, which releaseElements and free accept.
  if (total > 0) {
    array->pvData = allocateData(1, total);
    if (array->pvData == nullptr) {
      freeDescriptor(array);
      return nullptr;
    }
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  const SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // Refused before anything is freed, so a failed call leaves the array whole.
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  releaseElements(array, 0, totalElements(array));
  std::free(array->pvData);
  freeDescriptor(array);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // The count has 16 bits; one lock more would wrap it to 0 and make a locked array look free.
  if (array->cLocks == std::numeric_limits<uint16_t>::max()) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// Success takes a lock that SafeArrayUnaccessData must give back, even for an empty array, whose
// data pointer is null.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element) {
  if (element == nullptr) return E_INVALIDARG;
  size_t offset = 0;
  const HRESULT hr = offsetOf(array, indices, offset);
  if (FAILED(hr)) return hr;
  *element = static_cast<unsigned char*>(array->pvData) + offset * array->cbElements;
  return S_OK;
}

// The caller gets a copy of its own to free or release. What `value` held before is overwritten
// without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
  if (value == nullptr) return E_INVALIDARG;
  void* element = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr)) return hr;
  return copyElement(vartypeOf(array), array->cbElements, element, value);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
  void* element = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr)) return hr;
  const VARTYPE vt = vartypeOf(array);
  // BSTR elements are passed as the BSTR itself, interfaces as the pointer itself.
  const void* source = value;
  if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) source = &value;
  // The new value is built aside before the old one is released: a failed copy leaves the element
  // as it was, and a value taken from this very element is still alive while it is copied.
  std::vector<unsigned char> fresh(array->cbElements);
  hr = copyElement(vt, array->cbElements, source, fresh.data());
  if (FAILED(hr)) return hr;
  // releaseElements takes an element index, so the address is turned back into one.
  const size_t index = (static_cast<unsigned char*>(element) - static_cast<unsigned char*>(array->pvData)) /
                       array->cbElements;
  releaseElements(array, index, 1);
  // The bytes carry the ownership over, so `fresh` is dropped without releasing what it refers to.
  std::memcpy(element, fresh.data(), array->cbElements);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = boundOf(array, dim).lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = boundOf(array, dim);
  *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = vartypeOf(array);
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  if (array->fFeatures & FADF_FIXEDSIZE) return E_FAIL;
  // Only the last dimension can change. It varies slowest, so the elements that stay keep their
  // offsets: going from 3 by 4 to 3 by 2 keeps elements 0 to 5 and releases 6 to 11.
  SAFEARRAYBOUND& last = array->rgsabound[0];
  const size_t oldTotal = totalElements(array);
  size_t inner = 1;
  for (UINT d = 1; d < array->cDims; ++d) inner *= array->rgsabound[d].cElements;
  if (bound->cElements != 0 && inner * array->cbElements > kMaxBytes / bound->cElements) return E_OUTOFMEMORY;
  const size_t newTotal = inner * bound->cElements;
  void* data = nullptr;
  if (newTotal > 0) {
    data = allocateData(1, newTotal * array->cbElements);
    if (data == nullptr) return E_OUTOFMEMORY;
    // The kept elements move as raw bytes, ownership included, with no extra references taken.
    // Both failure returns come before this, while the array is still unchanged.
    std::memcpy(data, array->pvData, std::min(oldTotal, newTotal) * array->cbElements);
  }
  // The cut-off tail is released in the old block, which pvData still names; the moved elements
  // must not be released there.
  if (newTotal < oldTotal) releaseElements(array, newTotal, oldTotal - newTotal);
  std::free(array->pvData);
  array->pvData = data;
  last = *bound;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (array == nullptr || copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  // Reaching an array already being copied on this thread means it contains itself, so the copy
  // fails instead of recursing.
  if (CopyingArray::busy(array)) return DISP_E_BADVARTYPE;
  const CopyingArray copying(array);
  const VARTYPE vt = vartypeOf(array);
  // The copy gets its features from the element type alone and starts unlocked; the source's locks
  // and FADF_FIXEDSIZE are not carried over.
  SAFEARRAY* result = allocateDescriptor(vt, array->cDims);
  if (result == nullptr) return E_OUTOFMEMORY;
  for (UINT d = 0; d < array->cDims; ++d) result->rgsabound[d] = array->rgsabound[d];
  const size_t total = totalElements(array);
  if (total > 0) {
    result->pvData = allocateData(total, array->cbElements);
    if (result->pvData == nullptr) {
      freeDescriptor(result);
      return E_OUTOFMEMORY;
    }
  }
  for (size_t i = 0; i < total; ++i) {
    const HRESULT hr = copyElement(vt, array->cbElements,
                                   static_cast<unsigned char*>(array->pvData) + i * array->cbElements,
                                   static_cast<unsigned char*>(result->pvData) + i * array->cbElements);
    if (FAILED(hr)) {
      // The slots not yet reached are still zero, so destroying the half-filled copy releases just
      // what was copied.
      SafeArrayDestroy(result);
      return hr;
    }
  }
  *copy = result;
  return S_OK;
}
