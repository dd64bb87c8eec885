/*
 * Moves lists between COM VARIANT arrays and C++ containers. Outgoing lists are built element by
 * element through a callback and then handed to the caller's VARIANT; incoming arrays are checked,
 * copied out element by element, coerced and collected as integers.
 */
#include "variant_array.h"

#include "platform/com/com_error.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_holder.h"

namespace raxoapi {

namespace {

void raiseIfFailed(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

SAFEARRAY* arrayOf(const VARIANT& argument) {
  // The type tag is checked first, since it decides which union member may be read. The pointer
  // returned is borrowed and still belongs to the argument.
  if ((argument.vt & VT_ARRAY) == 0) _com_issue_error(E_INVALIDARG);
  if ((argument.vt & VT_TYPEMASK) != VT_VARIANT) _com_issue_error(E_INVALIDARG);
  SAFEARRAY* array = nullptr;
  if ((argument.vt & VT_BYREF) != 0) {
    if (argument.pparray == nullptr) _com_issue_error(E_INVALIDARG);
    array = *argument.pparray;
  } else {
    array = argument.parray;
  }
  if (array == nullptr || SafeArrayGetDim(array) != 1) _com_issue_error(E_INVALIDARG);
  VARTYPE stored = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &stored)) || stored != VT_VARIANT) _com_issue_error(E_INVALIDARG);
  return array;
}

int32_t integerOf(const VARIANT& element) {
  // Valid only after coercion to VT_I2 or VT_I4, as the type picks the union member.
  return element.vt == VT_I2 ? element.iVal : element.lVal;
}

}  // namespace

void putVariantVector(VARIANT* out, size_t count, const std::function<void(size_t, VARIANT&)>& fill) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
  if (array == nullptr) _com_issue_error(E_OUTOFMEMORY);
  auto* elements = static_cast<VARIANT*>(array->pvData);
  for (size_t i = 0; i < count; ++i) fill(i, elements[i]);
  // Clearing frees what out held before, so out must be a valid VARIANT on entry. From here on it
  // owns the array.
  VariantClear(out);
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array;
}

std::vector<int32_t> integerElements(const VARIANT& argument, VARTYPE target) {
  SAFEARRAY* array = arrayOf(argument);
  LONG lower = 0;
  LONG upper = -1;
  raiseIfFailed(SafeArrayGetLBound(array, 1, &lower));
  raiseIfFailed(SafeArrayGetUBound(array, 1, &upper));
  std::vector<int32_t> values;
  // The 64-bit counter can step past an upper bound equal to the largest LONG without overflow. An
  // empty array has an upper bound one below the lower, so the loop does not run.
  for (int64_t position = lower; position <= upper; ++position) {
    const LONG index = static_cast<LONG>(position);
    com::VariantHolder element;
    raiseIfFailed(SafeArrayGetElement(array, &index, element.get()));
    if (element->vt == VT_EMPTY) continue;
    // SafeArrayGetElement delivered a copy, so coercing in place leaves the caller's array as it
    // was. With target VT_I4, the elements 3, empty and "5" give 3 and 5.
    raiseIfFailed(VariantChangeType(element.get(), element.get(), 0, target));
    values.push_back(integerOf(*element));
  }
  return values;
}

}  // namespace raxoapi
