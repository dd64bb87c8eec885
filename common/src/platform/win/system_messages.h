#pragma once

#include <cstdint>
#include <string>

// The system message table: the texts of the Win32 error codes that the system's own
// failures carry, and the mapping of the C library's errno values onto those codes.

namespace win {

// Error codes used by the common library's failures.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorBadExeFormat = 193;
constexpr uint32_t kErrorNotOwner = 288;
constexpr uint32_t kErrorAbandonedWait0 = 735;
constexpr uint32_t kErrorNoSystemResources = 1450;

// Codes with this bit set (the customer bit) carry an errno value that has no Win32
// counterpart in the low 16 bits; their text is the C library's text of that errno.
constexpr uint32_t kErrnoCodeBit = 0x20000000;

// Puts the system text of `code` (UTF-16, no trailing line break) into `text` and
// returns true, or returns false when the table has no text for the code.
bool systemMessageText(uint32_t code, std::wstring& text);

// The Win32 error code for a C library errno value.
uint32_t errorFromErrno(int errnum);

}  // namespace win
