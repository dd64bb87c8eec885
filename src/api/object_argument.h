#pragma once
// The one rule by which a method turns an object argument passed as VARIANT (an optional
// monitor, optional open parameters) into a borrowed interface pointer, in this order:
//   1. VT_ERROR holding DISP_E_PARAMNOTFOUND (left out): null when missing is allowed, else
//      E_INVALIDARG;
//   2. VT_BYREF|VT_VARIANT: replaced by the variant it refers to (one level; a null reference
//      is E_INVALIDARG);
//   3. VT_UNKNOWN / VT_DISPATCH give their pointer, VT_BYREF|VT_UNKNOWN / VT_BYREF|VT_DISPATCH
//      the pointer they refer to (a null reference is E_INVALIDARG); any other type E_INVALIDARG;
//   4. a null pointer: null when null is allowed, else E_INVALIDARG.
// No reference is added. Failures are raised as _com_error, so the method reports them with
// error information.

#include "platform/com/variant.h"

namespace raxoapi {

IUnknown* objectArgument(const VARIANT& argument, bool missingAllowed, bool nullAllowed);

}  // namespace raxoapi
