/*
 * Unwraps an object argument passed as VARIANT into the borrowed interface pointer it carries,
 * raising on what the caller's two flags do not permit.
 */
#include "object_argument.h"

#include "platform/com/com_error.h"

namespace raxoapi {

IUnknown* objectArgument(const VARIANT& argument, bool missingAllowed, bool nullAllowed) {
  if (argument.vt == VT_ERROR && argument.scode == DISP_E_PARAMNOTFOUND) {
    if (missingAllowed) return nullptr;
    _com_issue_error(E_INVALIDARG);
  }
  const VARIANT* value = &argument;
  // The left-out marker is tested before this step, so one wrapped in a reference ends in the
  // default case as E_INVALIDARG.
  if (value->vt == (VT_BYREF | VT_VARIANT)) {
    if (value->pvarVal == nullptr) _com_issue_error(E_INVALIDARG);
    value = value->pvarVal;
  }
  IUnknown* pointer = nullptr;
  switch (value->vt) {
    case VT_UNKNOWN:
    case VT_DISPATCH:
      pointer = value->punkVal;
      break;
    case VT_BYREF | VT_UNKNOWN:
    case VT_BYREF | VT_DISPATCH:
      if (value->ppunkVal == nullptr) _com_issue_error(E_INVALIDARG);
      pointer = *value->ppunkVal;
      break;
    default:
      _com_issue_error(E_INVALIDARG);
  }
  if (pointer == nullptr && !nullAllowed) _com_issue_error(E_INVALIDARG);
  return pointer;
}

}  // namespace raxoapi
