#pragma once
// The text of a WIFF reader result code, as shown in the plug-in's error messages.

#include <cstdint>
#include <string>

namespace raxoeng {

// "Not an Analyst File" ... "Unsupported Scan format"; "Unknown error" for any other code.
std::wstring analystErrorText(int32_t code);

}  // namespace raxoeng
