#pragma once
// The standard text of an HRESULT: the system's message for it without a trailing line break;
// when there is none, "IDispatch error #%d" (the HRESULT minus 0x80040200) for 0x80040201 to
// 0x8004FFFF, and "Unknown error 0x%0lX" (upper-case hexadecimal) for all others.

#include "platform/win/win_types.h"

#include <string>

namespace com {

std::wstring hresultText(HRESULT hr);

}  // namespace com
