#pragma once
// A text handed out as a new BSTR; E_OUTOFMEMORY (raised) when it cannot be allocated. An
// empty text gives an empty BSTR, never a null one.

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"

#include <string>

namespace raxoapi {

inline BSTR textResult(const std::wstring& text) {
  BSTR result = com::allocBstr(text);
  if (result == nullptr) _com_issue_error(E_OUTOFMEMORY);
  return result;
}

}  // namespace raxoapi
