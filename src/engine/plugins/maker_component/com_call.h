#pragma once
// Raising a failed call into a maker's component as a ComFailure, with the description of
// the error information that the component left for the calling thread (if any).

#include <string>

#include "ds/com_failure.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace raxoeng {

[[noreturn]] inline void throwComFailure(HRESULT hr) {
    ComFailure failure;
    failure.hresult = hr;
    com::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description != nullptr)
            failure.description.assign(description, SysStringLen(description));
        SysFreeString(description);
    }
    throw failure;
}

inline void checkCom(HRESULT hr) {
    if (FAILED(hr)) throwComFailure(hr);
}

// Takes a BSTR out parameter's text and frees it.
inline std::wstring takeBstr(BSTR text) {
    std::wstring result;
    if (text != nullptr) result.assign(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

}  // namespace raxoeng
