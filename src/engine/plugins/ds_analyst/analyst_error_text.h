#pragma once
// The text of a WIFF reader result code, as shown in the plug-in's error messages.

#include <cstdint>
#include <string>

namespace raxoeng {

// "Not an Analyst File" ... "Unsupported Scan format"; "Unknown error" for any other code.
// `subject` names what the failure concerns where its text uses it (the method of an MRM
// sample).
std::wstring analystErrorText(int32_t code, const std::wstring& subject = std::wstring());

}  // namespace raxoeng
