#pragma once
// Conversions between COM arrays and the engine's lists, for array-valued properties.
//
// putVariantVector fills an out VARIANT with a one-dimensional SAFEARRAY of VARIANT, lower
// bound 0, `count` elements, each set by fill(index, element) on an empty element; the VARIANT
// gets the type VT_ARRAY | VT_VARIANT. An array that cannot be made raises E_OUTOFMEMORY.
//
// integerElements reads an array argument: it must carry VT_ARRAY (with VT_BYREF the array
// is reached through the reference) and be a non-null one-dimensional array whose elements
// really are VARIANTs (tag and array checked), else E_INVALIDARG. Elements that are VT_EMPTY
// are skipped; every other is converted with the standard coercion to `target` (VT_I2 or VT_I4);
// one that cannot be converted raises the conversion's HRESULT. Failures are raised as
// _com_error.

#include "platform/com/variant.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace raxoapi {

void putVariantVector(VARIANT* out, size_t count, const std::function<void(size_t, VARIANT&)>& fill);

std::vector<int32_t> integerElements(const VARIANT& argument, VARTYPE target);

}  // namespace raxoapi
