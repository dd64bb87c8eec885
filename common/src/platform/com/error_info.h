#pragma once
// Per-thread error information: CreateErrorInfo makes a record a method fills in, SetErrorInfo
// hands it to the calling thread (replacing and releasing the one before), GetErrorInfo takes it
// back (the thread's slot is cleared; S_FALSE and null when there is none). Threads never see
// each other's records.

#include "platform/com/interfaces.h"

#include <string>

HRESULT CreateErrorInfo(ICreateErrorInfo** info);
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);

namespace com {

// Records error information for the calling thread: the interface, the source (empty for
// none) and the description. Best effort: a failure records nothing.
void recordErrorInfo(REFIID iid, const std::wstring& source, const std::wstring& description);

}  // namespace com
