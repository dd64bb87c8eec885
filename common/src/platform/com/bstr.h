#pragma once
// BSTR allocation. A BSTR points at the first code unit of a block that starts with the
// 32-bit byte length of the text and ends with a NUL code unit. Every function accepts a null
// BSTR as the empty string; allocation failures return null.

#include "platform/com/com_base.h"

#include <string>

BSTR SysAllocString(const OLECHAR* text);
// `length` code units from `text`; a null `text` gives an uninitialised (zeroed) text.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` bytes; an odd length keeps its last byte in the block.
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
void SysFreeString(BSTR text);
// Replaces *text by a copy of `newText`; FALSE when memory is out (the old text stays).
INT SysReAllocString(BSTR* text, const OLECHAR* newText);
INT SysReAllocStringLen(BSTR* text, const OLECHAR* newText, UINT length);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace com {

// A new BSTR holding `text` (null when memory is out).
BSTR allocBstr(const std::wstring& text);
// The text of a BSTR, empty for a null BSTR.
std::wstring bstrText(BSTR text);

}  // namespace com
