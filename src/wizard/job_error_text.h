#pragma once
// The text shown for the result code of a job or a server request: the code's message, with
// "( details )" behind it when there are details; a code of neither table gives "Unknown
// error '%x'" filled with its low 16 bits, without details.

#include <cstdint>
#include <string>

namespace wizard {

// Codes of the job driver itself, beside the engine job's and the server requests' codes.
constexpr int32_t WIZ_E_PEAK_PICKING = static_cast<int32_t>(0x80002006u);
constexpr int32_t WIZ_E_RECONNECT = static_cast<int32_t>(0x8000200Cu);

std::wstring jobErrorText(int32_t code, const std::wstring& details);

}  // namespace wizard
